#include "Layout.h"

namespace dorvek {

namespace {

// The name padded with spaces or cut from its end to exactly the width.
void AppendHeaderCell(std::string& line, const TField& field, size_t width) {
    std::string_view text = field.FieldName();
    if (text.size() > width) text = text.substr(0, width);
    line.append(text);
    line.append(width - text.size(), ' ');
}

// The value text padded with spaces to the width; never cut.
void AppendValueCell(std::string& line, const TField& field, size_t width, const TValueFormatter& values) {
    size_t start = line.size();
    values.Append(line, field);
    size_t length = line.size() - start;
    if (length < width) line.append(width - length, ' ');
}

} // namespace

TLineBuilder::TLineBuilder(const TDataSet& table, const TFormatSettings& settings)
    : table_(table), values_(settings) {}

const std::vector<TLineBuilder::Column>& TLineBuilder::Columns() {
    if (!found_) {
        int count = table_.FieldCount();
        for (int i = 0; i < count; ++i) {
            const TField* field = table_.Fields(i);
            if (!IsExportable(field->DataType())) continue;
            const TField* found = table_.FieldByName(field->FieldName());
            columns_.push_back({found, static_cast<size_t>(found->DisplayWidth())});
        }
        found_ = true;
    }
    return columns_;
}

// Cells joined by single commas: every cell holds at least one byte.
void TLineBuilder::AppendHeaderLine(std::string& line) {
    bool first = true;
    for (const Column& c : Columns()) {
        if (!first) line += ',';
        first = false;
        AppendHeaderCell(line, *c.field, c.width);
    }
}

void TLineBuilder::AppendRecordLine(std::string& line) {
    bool first = true;
    for (const Column& c : Columns()) {
        if (!first) line += ',';
        first = false;
        AppendValueCell(line, *c.field, c.width, values_);
    }
}

std::string HeaderCell(const TDataSet& table, std::string_view name) {
    std::string cell;
    const TField* field = table.FieldByName(name);
    AppendHeaderCell(cell, *field, static_cast<size_t>(field->DisplayWidth()));
    return cell;
}

std::string ValueCell(const TDataSet& table, std::string_view name, const TFormatSettings& settings) {
    std::string cell;
    const TField* field = table.FieldByName(name);
    AppendValueCell(cell, *field, static_cast<size_t>(field->DisplayWidth()), TValueFormatter(settings));
    return cell;
}

std::string HeaderLine(const TDataSet& table) {
    std::string line;
    TLineBuilder(table, TFormatSettings()).AppendHeaderLine(line);
    return line;
}

std::string RecordLine(const TDataSet& table, const TFormatSettings& settings) {
    std::string line;
    TLineBuilder(table, settings).AppendRecordLine(line);
    return line;
}

} // namespace dorvek
