#include "Layout.h"

#include "ValueText.h"

namespace dorvek {

void AppendHeaderCell(std::string& line, const TDataSet& table, std::string_view name) {
    const TField* field = table.FieldByName(name);
    size_t width = static_cast<size_t>(field->DisplayWidth());
    std::string_view text = field->FieldName();
    if (text.size() > width) text = text.substr(0, width); // cut from its end
    line.append(text);
    line.append(width - text.size(), ' ');
}

void AppendValueCell(std::string& line, const TDataSet& table, std::string_view name,
                     const TFormatSettings& settings) {
    const TField* field = table.FieldByName(name);
    size_t width = static_cast<size_t>(field->DisplayWidth());
    size_t start = line.size();
    AppendValueText(line, *field, settings);
    size_t length = line.size() - start;
    if (length < width) line.append(width - length, ' '); // never cut
}

namespace {

template <typename AppendCell>
void AppendLine(std::string& line, const TDataSet& table, AppendCell cell) {
    size_t start = line.size();
    int count = table.FieldCount();
    for (int i = 0; i < count; ++i) {
        const TField* field = table.Fields(i);
        if (!IsExportable(field->DataType())) continue;
        if (line.size() != start) line += ',';
        cell(field->FieldName());
    }
}

} // namespace

void AppendHeaderLine(std::string& line, const TDataSet& table) {
    AppendLine(line, table, [&](const std::string& name) { AppendHeaderCell(line, table, name); });
}

void AppendRecordLine(std::string& line, const TDataSet& table, const TFormatSettings& settings) {
    AppendLine(line, table,
               [&](const std::string& name) { AppendValueCell(line, table, name, settings); });
}

std::string HeaderCell(const TDataSet& table, std::string_view name) {
    std::string cell;
    AppendHeaderCell(cell, table, name);
    return cell;
}

std::string ValueCell(const TDataSet& table, std::string_view name, const TFormatSettings& settings) {
    std::string cell;
    AppendValueCell(cell, table, name, settings);
    return cell;
}

std::string HeaderLine(const TDataSet& table) {
    std::string line;
    AppendHeaderLine(line, table);
    return line;
}

std::string RecordLine(const TDataSet& table, const TFormatSettings& settings) {
    std::string line;
    AppendRecordLine(line, table, settings);
    return line;
}

} // namespace dorvek
