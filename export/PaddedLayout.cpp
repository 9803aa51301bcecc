#include "PaddedLayout.h"

#include <algorithm>
#include <cstring>

namespace dorvek {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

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
    AppendValueText(line, field, values);
    size_t length = line.size() - start;
    if (length < width) line.append(width - length, ' ');
}

// A line built by a layout of its own, without its line end.
template <typename Build>
std::string OneLine(const TDataSet& table, const TFormatSettings& settings, Build build) {
    TPaddedLayout layout(settings);
    layout.Begin(table);
    std::string line;
    build(layout, line);
    line.resize(line.size() - kLineEnd.size());
    return line;
}

} // namespace

void AppendValueText(std::string& out, const TField& field, const TValueFormatter& values) {
    if (field.DataType() == ftBytes && field.IsNull()) {
        out.append(static_cast<size_t>(std::max(0, field.Size())), ' ');
        return;
    }
    values.Append(out, field);
}

std::string ValueText(const TField& field, const TFormatSettings& settings) {
    std::string out;
    AppendValueText(out, field, TValueFormatter(settings));
    return out;
}

// One cell of a record line: the text goes at out, which moves past it.
struct TPaddedLayout::Cell {
    TPaddedLayout& layout;
    const Column* column;
    char* start; // of the cell: a string's widening may move the buffer
    char* out;

    void Null() {}
    void Integer(std::int64_t v) { out = layout.values_.Integer(out, v); }
    void Float(double v) { out = layout.values_.Float(out, v); }
    void Date(std::int32_t day) { out = layout.values_.Date(out, day); }
    void Time(std::int32_t ms) { out = layout.values_.Time(out, ms); }
    void Timestamp(std::int32_t day, std::int32_t ms) { out = layout.values_.Timestamp(out, day, ms); }
    void Bytes(std::string_view bytes, TFieldType) { out = TValueFormatter::Bytes(out, bytes, column->size); }
    // A string's converted text has no fixed bound: it gets the room it needs.
    void Text(std::string_view text) {
        if (text.size() > column->room) start = out = layout.Widen(out, text.size() - column->room);
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    // No column has a type that gives these.
    void Boolean(bool) {}
    void Decimal(std::string_view) {}
};

TPaddedLayout::TPaddedLayout(const TFormatSettings& settings) : values_(settings), buffer_(kLineEnd.size()) {}

void TPaddedLayout::Begin(const TDataSet& table) {
    columns_.clear();
    size_t room = kLineEnd.size(); // every cell's longest text or padding, 8 more and a comma
    int count = table.FieldCount();
    for (int i = 0; i < count; ++i) {
        const TField* field = table.Fields(i);
        if (!IsExportable(field->DataType())) continue;
        const size_t width = static_cast<size_t>(field->DisplayWidth());
        const size_t size = static_cast<size_t>(std::max(0, field->Size()));
        const size_t blank = field->DataType() == ftBytes ? std::max(width, size) : width;
        const size_t cell = std::max(values_.Room(*field), blank);
        columns_.push_back(
            {field, ValueVisitor<Cell>(field->DataType()), width, blank, cell, size, field->DataType() == ftString});
        room += cell + 8 + 1;
    }
    room_ = room;
    buffer_.resize(room);
}

// A converted string can be longer than its field's size (two bytes for one
// in a double-byte code page): the line gets the room it needs, never cut.
char* TPaddedLayout::Widen(char* p, size_t more) {
    const size_t at = static_cast<size_t>(p - buffer_.data());
    extra_ += more;
    if (room_ + extra_ > buffer_.size()) buffer_.resize(room_ + extra_);
    return buffer_.data() + at;
}

// Cells joined by single commas: every cell holds at least one byte.
bool TPaddedLayout::AppendHeaderLine(std::string& line) {
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) line += ',';
        first = false;
        AppendHeaderCell(line, *c.field, c.width);
    }
    line.append(kLineEnd);
    return true;
}

// As AppendValueCell for every cell, in a buffer with room for every cell.
void TPaddedLayout::AppendRecordLine(std::string& line) {
    extra_ = 0;
    char* p = buffer_.data();
    Cell cell{*this, nullptr, nullptr, nullptr};
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) *p++ = ',';
        first = false;
        cell.column = &c;
        cell.start = cell.out = p;
        if (c.text) VisitAs<ftString>(*c.field, cell);
        else c.visit(*c.field, cell);
        p = cell.start;
        char* end = cell.out;
        // Spaces eight at a time: the room holds 8 more. A cell without text
        // is blank (AppendValueText).
        char* const full = p + (end == p ? c.blank : c.width);
        if (end < full) {
            for (char* q = end; q < full; q += 8) std::memcpy(q, "        ", 8);
            end = full;
        }
        p = end;
    }
    p = std::copy(kLineEnd.begin(), kLineEnd.end(), p);
    line.append(buffer_.data(), static_cast<std::size_t>(p - buffer_.data()));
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
    const TFormatSettings settings; // names need none
    return OneLine(table, settings, [](TPaddedLayout& layout, std::string& line) { layout.AppendHeaderLine(line); });
}

std::string RecordLine(const TDataSet& table, const TFormatSettings& settings) {
    return OneLine(table, settings, [](TPaddedLayout& layout, std::string& line) { layout.AppendRecordLine(line); });
}

} // namespace dorvek
