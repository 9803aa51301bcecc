#pragma once
// A table of every Paradox field type, for the type mapping on each real
// server: its columns' names say their type letter.

#include <string>
#include <vector>

namespace dorvek::test {

// Writes types.db and types.mb into folder (two rows of values, one of
// blanks); returns the table's path.
std::string WriteAllTypesTable(const std::string& folder);

// The field names in order: "A", "S", "I", "plus", "N", "money", "bcd2",
// "bcd32", "L", "D", "T", "at", "M", "F", "B", "O", "G", "Y".
std::vector<std::string> AllTypesNames();

} // namespace dorvek::test
