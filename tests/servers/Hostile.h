#pragma once
// A table of hostile names and texts, for every real consumer: quotes of
// each dialect, backslashes, semicolons, comment marks, "\." lines, line
// breaks, control characters, a zero byte inside a text, bytes the code page
// leaves undefined, Turkish letters, NaN and infinities. The engine refuses
// field names with control characters: line breaks in a name come with the
// table's name, which the tests give the sink.

#include <string>
#include <vector>

namespace dorvek::test {

// The name the tests give the table in the dump.
extern const std::string kHostileTableName;

// Writes hostile.db and hostile.mb (code page 1254) into folder; returns the
// table's path.
std::string WriteHostileTable(const std::string& folder);

// Its field names as the table gives them in UTF-8 (the last, "NAME", made
// unique by the house's rule).
std::vector<std::string> HostileFieldNames();

// Texts of it that the tests look for whole, in UTF-8 as read back.
extern const std::string kHostileMemo;    // CR LF line breaks, a "\." line, every control character
extern const std::string kHostileTurkish; // "Şişli İğdır çöğüş" as UTF-8
// The zero-byte texts (an alpha and a memo) end before the zero: two are cut.
constexpr int kHostileCutTexts = 2;

} // namespace dorvek::test
