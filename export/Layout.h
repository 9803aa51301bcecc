#pragma once
// The lines of the output file: the header line of field names and one line
// per record; cells padded with spaces to their field's display width, joined
// by ",", nothing quoted. Lines come without their line end.

#include "FormatSettings.h"
#include "engine/DataSet.h"

#include <string>
#include <string_view>

namespace dorvek {

// The cell builders find the field again by name (letter case ignored).
std::string HeaderCell(const TDataSet& table, std::string_view name);
std::string ValueCell(const TDataSet& table, std::string_view name, const TFormatSettings& settings);

std::string HeaderLine(const TDataSet& table);
std::string RecordLine(const TDataSet& table, const TFormatSettings& settings);

// The same, appended to a line kept between calls (the export's hot path).
void AppendHeaderCell(std::string& line, const TDataSet& table, std::string_view name);
void AppendValueCell(std::string& line, const TDataSet& table, std::string_view name,
                     const TFormatSettings& settings);
void AppendHeaderLine(std::string& line, const TDataSet& table);
void AppendRecordLine(std::string& line, const TDataSet& table, const TFormatSettings& settings);

} // namespace dorvek
