#include "ExportRun.h"

#include "Conversion.h"
#include "LineSink.h"
#include "PaddedLayout.h"
#include "TextTarget.h"
#include "XlsxSink.h"
#include "engine/Table.h"

#include <exception>
#include <utility>

namespace dorvek {

void WriteTable(TDataSet& table, TLineLayout& layout, TTextWriter& out, TCustomGauge& bar) {
    TLineSink sink(layout, out, nullptr);
    TTableNotes notes;
    WriteTable(TSinkTable{{}, {}, &table}, sink, bar, notes);
}

void WriteTable(const TSinkTable& table, TRecordSink& sink, TCustomGauge& bar, TTableNotes& notes) {
    TDataSet& data = *table.Data;
    sink.BeginTable(table);
    while (!data.Eof()) {
        sink.Record();
        ++notes.Records;
        data.Next();
        bar.SetProgress(data.RecNo());
    }
    notes.Conversion = data.ConversionCounts();
    sink.EndTable(notes);
}

namespace {

// directory and tableName: the table's file, when it has one.
bool Export(TDataSet& table, const std::string& directory, const std::string& tableName, std::string fileName,
            TLineLayout& layout, TCustomGauge& bar, TScreenCursor& screen, TExportFailure* failure) {
    if (failure) *failure = TExportFailure{};
    fileName = TargetFileName(std::move(fileName));
    TNewFileTarget target(fileName);
    TTextWriter file;
    TLineSink sink(layout, file, &target);
    TConversion conversion;
    conversion.Directory = directory;
    conversion.TableName = tableName;
    conversion.Target = fileName;
    conversion.Sink = &sink;
    conversion.Gauge = &bar;
    conversion.Cursor = &screen;
    TConversionResult result = RunConversion(table, conversion);
    if (result.Error && result.Stage != TConversionResult::NotCreated) std::rethrow_exception(result.Error);
    if (failure) *failure = std::move(result.Quiet);
    return result.Converted();
}

} // namespace

bool ExportTable(TDataSet& table, std::string fileName, TLineLayout& layout, TCustomGauge& bar,
                 TScreenCursor& screen, TExportFailure* failure) {
    return Export(table, {}, {}, std::move(fileName), layout, bar, screen, failure);
}

bool ExportTable(TDataSet& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure) {
    TPaddedLayout layout(settings);
    return ExportTable(table, std::move(fileName), layout, bar, screen, failure);
}

bool ExportTable(TTable& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure) {
    TPaddedLayout layout(settings);
    return Export(table, table.DatabaseName, table.TableName, std::move(fileName), layout, bar, screen, failure);
}

bool ExportWorkbook(TTable& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                    const TFormatSettings& settings, TExportFailure* failure, std::uint64_t* cutTexts) {
    if (failure) *failure = TExportFailure{};
    if (cutTexts) *cutTexts = 0;
    // The workbook's rule is the text file's, with its own extension.
    if (TargetFileName(fileName) != fileName) fileName += ".xlsx";
    TXlsxSink sink(fileName, settings);
    TConversion conversion;
    conversion.Directory = table.DatabaseName;
    conversion.TableName = table.TableName;
    conversion.Target = fileName;
    conversion.Sink = &sink;
    conversion.Gauge = &bar;
    conversion.Cursor = &screen;
    const TOpenOptions kept = table.Options;
    ApplyXlsxOpenOptions(table.Options);
    TConversionResult result = RunConversion(table, conversion);
    table.Options = kept;
    if (result.Error && result.Stage != TConversionResult::NotCreated) std::rethrow_exception(result.Error);
    if (failure) *failure = std::move(result.Quiet);
    if (cutTexts) *cutTexts = result.Notes.CutTexts;
    return result.Converted();
}

} // namespace dorvek
