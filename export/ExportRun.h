#pragma once
// The export run: writes the whole output file for one table.

#include "Cursor.h"
#include "ExportFailure.h"
#include "FormatSettings.h"
#include "Gauge.h"
#include "LineLayout.h"
#include "RecordSink.h"
#include "TargetFile.h"
#include "TextWriter.h"
#include "engine/DataSet.h"

#include <cstdint>
#include <string>

namespace dorvek {
class TTable;
}

#include <string>

namespace dorvek {

// Writes the open table from its current record to its end into out, laid
// out by layout: what the layout puts before the first line, the header line,
// then one line per record. Each record line goes out in one write and is
// flushed before the next record is read; the gauge then shows the table's
// current record number. The caller moves to the first record, sets the
// gauge's maximum and closes out. After an exception out holds every line
// finished before it (lines before the first record may still wait in its
// buffer for Close), and nothing of the line it broke off.
void WriteTable(TDataSet& table, TLineLayout& layout, TTextWriter& out, TCustomGauge& bar);

// The same through a record sink: BeginTable, one Record per record from the
// current one to the end, then EndTable with notes (the records taken and the
// table source's conversion counts filled in). The gauge shows the table's
// current record number after each record. The caller runs BeginRun, EndRun
// and Abort.
void WriteTable(const TSinkTable& table, TRecordSink& sink, TCustomGauge& bar, TTableNotes& notes);

// Opens the table (a failure there is swallowed: false, nothing touched),
// then creates the target file (".Csv" added to a name without extension,
// missing folders created; a failure there: false, nothing written) and
// writes the table into it. On every exit after a successful open the
// cursor, the gauge's position and the table are put back and the table is
// closed; exceptions while writing or reading records travel on. True only
// when the file was written to its end and closed. failure, when given, tells
// why a run ended quietly with false.
bool ExportTable(TDataSet& table, std::string fileName, TLineLayout& layout, TCustomGauge& bar,
                 TScreenCursor& screen, TExportFailure* failure = nullptr);
// The same in the padded layout with these settings.
bool ExportTable(TDataSet& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure = nullptr);
// The same for a table file, whose files the target must not be: a target
// that is the table or one of its other files is refused before anything is
// opened or made (failure TargetIsTable or TargetIsTableFile).
bool ExportTable(TTable& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure = nullptr);

// The same into an Excel workbook (a sheet of typed cells; see TXlsxSink):
// ".xlsx" added to a name without extension, the workbook appearing whole or
// not at all. The table's names and text are read in UTF-8 for it (the
// table's open options are put back afterwards). cutTexts, when given, gets
// how many texts were cut at Excel's limit of 32,767 characters.
bool ExportWorkbook(TTable& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                    const TFormatSettings& settings, TExportFailure* failure = nullptr,
                    std::uint64_t* cutTexts = nullptr);

} // namespace dorvek
