#pragma once
// Where the records of a run go: one sink per output format. A run calls
// BeginRun once, then for each table BeginTable, Record for every record in
// table order and EndTable, and finally EndRun; Abort instead takes back
// whatever the run made when it cannot finish (a failure, a stop signal).
// A sink reads each record's values from the table's fields, through
// VisitValue (engine/TypedValue.h).

#include "engine/CodePage.h"
#include "engine/DataSet.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

namespace dorvek {

// One table as a sink sees it.
struct TSinkTable {
    // The table's name for the output (a sheet, an SQL table): the base name
    // of its file without the extension, as the file names it.
    std::string Name;
    // The table's file as the user named it (for messages and metadata).
    std::string SourcePath;
    // Open and at its first record; its field list, with the names made
    // unique and in the character set the format opened it with, stays as it
    // is until EndTable.
    TDataSet* Data = nullptr;
};

// What a finished table leaves for its caller to tell.
struct TTableNotes {
    // Records the sink took.
    std::uint64_t Records = 0;
    // What the table source's conversion of names and text could not carry.
    TConversionCounts Conversion;
    // Warnings for the user (Turkish, one line each, without the program's
    // name): a cut cell, a key that the records break ...
    std::vector<std::string> Warnings;
    // Cells whose text the format had to cut at its limit (each has its warning).
    std::uint64_t CutTexts = 0;
};

// Lays out the records of one part of a table in a worker's thread, into
// bytes the sink appends in table order (see TRecordSink::PartWriter).
class TPartWriter {
public:
    virtual ~TPartWriter() = default;
    // The part's field list, as the table's own.
    virtual void Begin(const TDataSet& part) = 0;
    // The part's current record appended to out.
    virtual void Record(std::string& out) = 0;
};

class TRecordSink {
public:
    virtual ~TRecordSink() = default;

    // The target is made here (a temporary file, a database under a
    // temporary name); nothing is visible at the target's name yet.
    virtual void BeginRun() {}
    virtual void BeginTable(const TSinkTable& table) = 0;
    // The table's current record.
    virtual void Record() = 0;
    // The table is complete: a sink commits or closes what is its own (a
    // sheet, a transaction) and adds its warnings to notes.
    virtual void EndTable(TTableNotes& notes) = 0;
    // Everything is in: the target takes its name (rename, central directory).
    virtual void EndRun() {}
    // Takes back what the run made; the target stays as it was. Safe at any
    // point, also before BeginRun and twice.
    virtual void Abort() noexcept {}

    // The file that a hard stop must remove at once while the run is under
    // way (a temporary target); empty when there is none.
    virtual std::string PendingFile() const { return {}; }

    // A sink whose records may be laid out by several workers at once, a
    // part of the table each, gives each worker a writer of its own here and
    // takes their bytes in table order through AppendPart, between BeginTable
    // and EndTable; nullptr: the records come one after the other through
    // Record. Any thread may call PartWriter once BeginTable has run.
    virtual std::unique_ptr<TPartWriter> PartWriter() const { return nullptr; }
    virtual void AppendPart(std::string_view bytes) { (void)bytes; }
};

} // namespace dorvek
