#pragma once
// The conversion of one table, for the window and dorvek-cli alike: what to
// convert and where in, what happened out. It prints nothing, never ends the
// program and reads no process-wide state (passwords travel in the open
// options), so that several tables can be converted at once in threads of
// their own.

#include "Cursor.h"
#include "ExportFailure.h"
#include "Gauge.h"
#include "RecordSink.h"
#include "engine/CodePage.h"
#include "engine/DataSet.h"
#include "engine/OpenOptions.h"
#include "engine/SalvageReport.h"
#include "engine/TableCodePage.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvek {

// What may stop a run between two records, and what must be removed at once
// when the program is stopped harder meanwhile (see the stop signals of
// dorvek-cli).
class TRunGuard {
public:
    virtual ~TRunGuard() = default;
    // Raises EAbort once the run is asked to stop.
    virtual void Check() const = 0;
    // The reason the run was asked to stop (a signal's number); 0 while none.
    virtual int Caught() const = 0;
    // While held, nothing stops the run: a file is made and protected, or
    // put in place and let go, in one step.
    virtual void Hold() = 0;
    virtual void Release() = 0;
    // The file to remove at once on a hard stop; empty: none.
    virtual void Protect(const std::string& file) = 0;
};

struct TConversion {
    // The table as the user named it (messages, metadata).
    std::string Source;
    // Its folder (ending in "/") and file name. When both are given the
    // target must not be one of the table's files (CheckTargetIsNotSource):
    // creating it anew would destroy what the run reads.
    std::string Directory, TableName;
    // The target's file as the run writes it; empty for none (standard
    // output, a sink the caller runs).
    std::string Target;
    // The target as messages name it; Target when empty.
    std::string ShownTarget;
    // The table's file for the sink to tell where it came from (a path
    // below the folder it was found in); Source when empty.
    std::string SourcePath;
    // The name of the table for the sink (see TSinkTable); the base name of
    // TableName when empty.
    std::string OutputName;

    TRecordSink* Sink = nullptr;
    // True: the run is the sink's (BeginRun before the table, EndRun after
    // it, Abort on failure); false: the caller runs it over several tables
    // and aborts it itself.
    bool OwnsRun = true;
    TCustomGauge* Gauge = nullptr;   // the record count and the current record; none when null
    TScreenCursor* Cursor = nullptr; // the hourglass during the run; none when null
    TRunGuard* Guard = nullptr;      // stops between records; none when null
    // Workers that may lay out parts of the table at once, when the table and
    // the sink allow it (WriteTableInParts); 1: one record after the other.
    unsigned Jobs = 1;
    // Called once the table is open, before its records are read.
    std::function<void()> AfterOpen;
};

struct TConversionResult {
    enum TStage {
        Done,        // every record is in the sink (and the run's target committed)
        Refused,     // the target is the table or one of its files: nothing opened or made
        NotOpened,   // the table could not be opened: nothing made
        NotCreated,  // the target could not be made: nothing written
        Failed,      // reading or writing failed after the target was made; the sink was aborted
        Stopped,     // the guard stopped the run (Signal); the sink was aborted
    };
    TStage Stage = Done;
    bool Converted() const { return Stage == Done; }

    // Refused, NotOpened, NotCreated: why, as the window reports it.
    TExportFailure Quiet;
    // Failed, Stopped, NotCreated: the exception that ended the run.
    std::exception_ptr Error;
    // The system's error number behind the failure; 0 when it has none.
    int SystemError = 0;
    int Signal = 0;

    // What the user reads when the run did not end Done (DescribeExportFailure).
    TFailureText Text;

    // After the run, also after a failure once the table was open.
    TTableNotes Notes;
    std::optional<TTableFacts> Facts;
    std::string CountWarning;
    TSalvageReport Salvage;
    // A table file opened to find its code page (TOpenOptions::DetectCodePage,
    // kCodePageAuto): what it found.
    std::optional<TCodePageDetection> CodePageDetection;
};

// Opens the table (closed, as the table source it is given), writes it into
// the sink from its first record and closes it. Between open and close the
// cursor shows the hourglass, the table's display updates are suspended and
// the gauge follows the records; all of them are put back on every exit.
TConversionResult RunConversion(TDataSet& table, const TConversion& conversion);

// The same for a table file: Directory and TableName name it, open says how
// it is opened. Passwords and the prompt are used as given (unset, none: a
// protected table then fails to open, saying so); the copy of the passwords
// made for the table is wiped once it is open.
TConversionResult ConvertTableFile(const TConversion& conversion, const TOpenOptions& open);

// The system's error number behind a failure in flight; 0 when it has none.
int SystemErrorOf(std::exception_ptr error);

} // namespace dorvek
