#pragma once
// How one run lays out its lines.

#include "engine/DataSet.h"

#include <string>

namespace dorvek {
// How one run lays out its lines. The run calls Begin once with the open table
// (the columns are fixed there), then the header line, then one line per record.
// Lines are appended WITH their line end, so that a record is one write.
class TLineLayout {
public:
    virtual ~TLineLayout() = default;
    virtual void Begin(const TDataSet& table) = 0;
    // Bytes before the first line (a byte-order mark); none by default.
    virtual void AppendPreamble(std::string& out) { (void)out; }
    // False when the layout writes no header line.
    virtual bool AppendHeaderLine(std::string& line) = 0;
    virtual void AppendRecordLine(std::string& line) = 0;
};
}
