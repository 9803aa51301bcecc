#pragma once
// How one export run lays out its lines. The run calls Begin once with the
// open table (the columns are fixed there), then the header line, then one
// line per record. Lines are appended WITH their line end, so that a record
// is one write.

#include "engine/DataSet.h"

#include <string>

namespace dorvek {

// Takes what a line holds so far and clears it: lets a layout write a large
// cell (a BLOB of many megabytes) in pieces, without the whole cell text in
// memory at once.
class TLineSpill {
public:
    virtual ~TLineSpill() = default;
    virtual void Spill(std::string& line) = 0;
};

class TLineLayout {
public:
    virtual ~TLineLayout() = default;
    // The table's field list and the layout's settings must stay as they are
    // from here until the run ends.
    virtual void Begin(const TDataSet& table) = 0;
    // Bytes before the first line (a byte-order mark); none by default.
    virtual void AppendPreamble(std::string& out) { (void)out; }
    // False when the layout writes no header line.
    virtual bool AppendHeaderLine(std::string& line) = 0;
    // The line of the table's current record.
    virtual void AppendRecordLine(std::string& line) = 0;
    // Where a large cell may go in pieces while its line is being made; none
    // by default (a layout without such cells ignores it).
    virtual void SetSpill(TLineSpill* spill) { (void)spill; }
};

} // namespace dorvek
