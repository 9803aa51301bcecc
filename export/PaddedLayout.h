#pragma once
// The padded layout: the header line of field names and one line per record;
// only the exportable fields get a cell, every cell is padded with spaces to
// its field's display width, cells are joined by ",", nothing is quoted, and
// every line ends with CR LF.

#include "FormatSettings.h"
#include "LineLayout.h"
#include "ValueText.h"
#include "engine/DataSet.h"
#include "engine/TypedValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

// The field types that get a column: those with a value text.
constexpr bool IsExportable(TFieldType type) { return HasValueText(type); }

// The value text as this layout writes it: a null bytes field gives Size
// spaces, so that its cell is blank like every other null cell.
void AppendValueText(std::string& out, const TField& field, const TValueFormatter& values);
std::string ValueText(const TField& field, const TFormatSettings& settings);

// The cell builders find the field again by name (letter case ignored).
std::string HeaderCell(const TDataSet& table, std::string_view name);
std::string ValueCell(const TDataSet& table, std::string_view name, const TFormatSettings& settings);

// The lines without their line end.
std::string HeaderLine(const TDataSet& table);
std::string RecordLine(const TDataSet& table, const TFormatSettings& settings);

// The lines of one run. The columns are the exportable fields in field-list
// order, taken once in Begin (the table makes their names unique, so each is
// the field its name finds); the patterns are read once. The settings must
// outlive it.
class TPaddedLayout final : public TLineLayout {
public:
    explicit TPaddedLayout(const TFormatSettings& settings);
    void Begin(const TDataSet& table) override;
    // Always a header line.
    bool AppendHeaderLine(std::string& line) override;
    void AppendRecordLine(std::string& line) override;

private:
    struct Cell;
    struct Column {
        const TField* field;
        TValueVisit<Cell> visit;
        std::size_t width;
        std::size_t blank; // a blank cell's width: a null bytes field's cell holds Size spaces
        std::size_t room;  // the usual room of its text in the line buffer
        std::size_t size;  // a bytes field's Size
        bool text;         // a string: its visit is put in place, the commonest cell
    };

    char* Widen(char* p, std::size_t more);

    TValueFormatter values_;
    std::vector<Column> columns_;
    std::vector<char> buffer_; // a record line is put together here
    std::size_t room_ = 0;     // every cell's usual room, 8 more and a comma, and the line end
    std::size_t extra_ = 0;    // what this line's long strings need beyond it
};

} // namespace dorvek
