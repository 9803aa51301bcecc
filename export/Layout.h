#pragma once
// The lines of the output file: the header line of field names and one line
// per record; cells padded with spaces to their field's display width, joined
// by ",", nothing quoted. Lines come without their line end.

#include "FormatSettings.h"
#include "ValueText.h"
#include "engine/DataSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

// The cell builders find the field again by name (letter case ignored).
std::string HeaderCell(const TDataSet& table, std::string_view name);
std::string ValueCell(const TDataSet& table, std::string_view name, const TFormatSettings& settings);

std::string HeaderLine(const TDataSet& table);
std::string RecordLine(const TDataSet& table, const TFormatSettings& settings);

// The lines of one run, appended to a line kept between calls. The columns
// are the exportable fields in field-list order, each found again by its name
// once, on the first line; the patterns are read once. The table's field list
// and the settings must stay as they are while it is in use.
class TLineBuilder {
public:
    TLineBuilder(const TDataSet& table, const TFormatSettings& settings);
    void AppendHeaderLine(std::string& line);
    void AppendRecordLine(std::string& line);

private:
    struct Column {
        const TField* field;
        std::size_t width;
    };
    const std::vector<Column>& Columns();

    const TDataSet& table_;
    TValueFormatter values_;
    std::vector<Column> columns_;
    bool found_ = false;
};

} // namespace dorvek
