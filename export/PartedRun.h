#pragma once
// One big table on several cores: a splitter cuts its block chain into parts
// (TTableParts), workers lay out a part each in threads of their own, and one
// writer appends their bytes in table order. What reaches the sink is what
// the run of one record after the other gives, byte for byte.

#include "Conversion.h"
#include "Gauge.h"
#include "RecordSink.h"

namespace dorvek {

// The most bytes of blocks in a part: enough work for a worker, little
// enough that the parts in flight stay small.
inline constexpr std::size_t kPartBytes = 256 * 1024;

// Writes the open table, at its first record, into the sink as WriteTable
// does, with workers workers; at most twice as many parts are read ahead of
// the writer. The gauge follows the records done; the guard, checked while
// the writer waits, stops the workers between records. False, with nothing
// done, when the table or the sink cannot be written so: WriteTable does it.
bool WriteTableInParts(const TSinkTable& table, TRecordSink& sink, TCustomGauge& bar, TTableNotes& notes,
                       unsigned workers, const TRunGuard* guard);

} // namespace dorvek
