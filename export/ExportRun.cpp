#include "ExportRun.h"

#include "Conversion.h"
#include "LineSink.h"
#include "PaddedLayout.h"
#include "TextTarget.h"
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

} // namespace dorvek
