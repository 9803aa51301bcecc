#pragma once
// Whether a target file is the table being read or one of the table's other
// files. Creating such a target anew would destroy what the run reads.

#include "ExportFailure.h"

#include <string>
#include <string_view>

namespace dorvek {

// Whether fileName is one of the table's other files by its name: the
// table's base name in any letter case, then the extension of a memo, index,
// validity or family file: .MB, .PX, .VAL, .TV, .FAM, .Xnn, .Ynn, .XGn, .YGn
// (n a hexadecimal digit), also in any letter case (IsCompanionName, the
// rule the engine finds the .MB by). Both are bare names.
bool IsTableFileName(std::string_view tableName, std::string_view fileName);

// Refuses a target that is the table at directory + tableName, or one of the
// existing files in that folder that IsTableFileName names, or a file of
// that folder, existing or not, whose name IsTableFileName gives (the table
// would take a new one for its own). target is the
// name as given: ".Csv" is added as the run adds it. Files are compared by
// device and inode, so every spelling counts (a symbolic or hard link, "./",
// "..", another case on a case-insensitive mount), also one through folders
// the run would make first. Creates and changes nothing. The failure has Step
// None when the target is none of them; else TargetIsTable with the target's
// name as the run would use it, or TargetIsTableFile with the table's file
// (the target's name where it is named as one).
TExportFailure CheckTargetIsNotSource(const std::string& directory, const std::string& tableName,
                                      const std::string& target);

// Whether the file (through links) begins as a Paradox table does, by the
// first bytes of its header as the desktop's file type tells them
// (LookAtFile). False for what is no regular file or cannot be read.
bool HoldsParadoxTable(const std::string& fileName);

// Refuses a target (its name as the run uses it) that holds a Paradox table:
// replacing it by text would destroy another table. Step TargetIsOtherTable
// with the name, or None.
TExportFailure CheckTargetIsNoTable(const std::string& fileName);

} // namespace dorvek
