#pragma once
// RFC 4180 text read back into records of cells, byte by byte, as a strict
// consumer reads it: for tests and the fuzz targets.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::test {

// Cells are separated by delimiter and each record is ended by eol ("\r\n" or
// "\n"), the last one too. A cell in double quotes holds anything, a doubled
// quote standing for one; a cell without them holds no double quote, CR or
// LF. onRecord(const std::vector<std::string>& cells) gets each record. False
// (after the records before it) for text not of that form: a quote, CR or LF
// in a cell without quotes, anything but the delimiter or eol after a closing
// quote, a quote never closed, a last record without its eol.
template <class OnRecord>
bool ReadCsv(std::string_view text, char delimiter, std::string_view eol, OnRecord onRecord) {
    std::vector<std::string> cells;
    std::string cell;
    std::size_t i = 0;
    while (i < text.size()) {
        cell.clear();
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] != '"') {
                    cell += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            for (; i < text.size() && text[i] != delimiter && text[i] != '\r' && text[i] != '\n'; ++i) {
                if (text[i] == '"') return false;
                cell += text[i];
            }
        }
        cells.push_back(cell);
        if (i < text.size() && text[i] == delimiter) {
            ++i;
        } else if (text.substr(i, eol.size()) == eol) {
            i += eol.size();
            onRecord(cells);
            cells.clear();
        } else {
            return false;
        }
    }
    return cells.empty();
}

} // namespace dorvek::test
