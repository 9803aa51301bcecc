#pragma once
// The export run: writes the whole output file for one table.

#include "Cursor.h"
#include "FormatSettings.h"
#include "Gauge.h"
#include "engine/DataSet.h"

#include <string>

namespace dorvek {

// Why a run ended quietly with false.
struct TExportFailure {
    enum TStep {
        None,            // no quiet failure (the run succeeded, or an exception left it)
        TableNotOpened,  // opening the table raised
        FileNotCreated,  // the output file could not be created
    };
    TStep Step = None;
    std::string FileName; // FileNotCreated: the output file's name as the run used it (".Csv" added)
    std::string Message;  // the underlying failure's message
};

// The target's name as the run writes it: ".Csv" appended when the name has
// no extension (no "." after its last "/").
std::string TargetFileName(std::string fileName);

// Opens the table (a failure there is swallowed: false, nothing touched),
// then writes the header line and one line per record, flushing after each
// and keeping the gauge at the current record number. On every exit after a
// successful open the cursor, the gauge's position and the table are put
// back and the table is closed; exceptions while writing or reading records
// travel on. True only when the file was written to its end and closed.
bool ExportTable(TDataSet& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure = nullptr);

} // namespace dorvek
