#pragma once
// The files that belong to a table beside it: the same folder, the table's
// base name and the extension of a memo, index, validity or family file.
// Folders copied from Windows keep names in any letter case (HERCULES.DB
// beside hercules.mb), so names are compared ignoring the case of the ASCII
// letters, as the source guard and the search for the .MB both do.

#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

// Two names equal but for the case of ASCII letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Whether fileName is one of tableName's files by its name: the table's base
// name, then the extension of a memo, index, validity or family file: .MB,
// .PX, .VAL, .TV, .FAM, .Xnn, .Ynn, .XGn, .YGn (n a hexadecimal digit); both
// ignoring case. Both are bare names.
bool IsCompanionName(std::string_view tableName, std::string_view fileName);

// The exact spelling of the table's companion with this extension (without
// the dot: "MB"): the table's base name as it is, the extension in the case
// of the table's own (T.MB for T.DB, t.mb for t.db, upper case when the
// table has none); in the table's folder, as tablePath names it.
std::string CompanionPath(const std::string& tablePath, std::string_view extension);

// The entries of the table's folder named as its companion with this
// extension (without the dot: "MB"), whatever they are (a folder, a FIFO and
// a dangling link count): first the exact spelling (CompanionPath), then
// every other entry whose whole name equals it ignoring case, in the byte
// order of their names. Paths in the table's folder, as tablePath names it.
std::vector<std::string> FindCompanions(const std::string& tablePath, std::string_view extension);

} // namespace dorvek
