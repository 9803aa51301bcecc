#include "ExportRun.h"

#include "PaddedLayout.h"

#include <exception>

namespace dorvek {

namespace {

void Report(TExportFailure* failure, TExportFailure::TStep step, std::string fileName,
            std::exception_ptr e) {
    if (!failure) return;
    failure->Step = step;
    failure->FileName = std::move(fileName);
    failure->Message = FailureMessage(e);
}

} // namespace

void WriteTable(TDataSet& table, TLineLayout& layout, TTextWriter& out, TCustomGauge& bar) {
    layout.Begin(table);
    std::string line;
    layout.AppendPreamble(line);
    layout.AppendHeaderLine(line);
    out.Write(line);
    while (!table.Eof()) {
        line.clear();
        layout.AppendRecordLine(line);
        out.Write(line);
        out.Flush();
        table.Next();
        bar.SetProgress(table.RecNo());
    }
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

bool ExportTable(TDataSet& table, std::string fileName, TLineLayout& layout, TCustomGauge& bar,
                 TScreenCursor& screen, TExportFailure* failure) {
    if (failure) *failure = TExportFailure{};
    bool result = false;

    try {
        table.Open();
    } catch (...) {
        Report(failure, TExportFailure::TableNotOpened, {}, std::current_exception());
        // A table left half open would fail every later run.
        try { table.Close(); } catch (...) {}
        return false;
    }

    bool controlsDisabled = false;
    auto cleanUp = [&] {
        screen.SetCursor(crDefault);
        bar.SetProgress(0);
        if (controlsDisabled) table.EnableControls();
        table.Close();
    };

    TTextWriter file;
    try {
        screen.SetCursor(crHourGlass);
        table.DisableControls();
        controlsDisabled = true;
        table.First();
        bar.SetMaxValue(table.RecordCount());

        fileName = TargetFileName(std::move(fileName));
        bool created = true;
        try {
            CreateTargetFile(fileName, file);
        } catch (...) {
            Report(failure, TExportFailure::FileNotCreated, fileName, std::current_exception());
            created = false;
        }
        if (created) {
            WriteTable(table, layout, file, bar);
            file.Close();
            result = true;
        }
    } catch (...) {
        // The file keeps what was written before the failure.
        try {
            file.Close();
        } catch (...) {
        }
        cleanUp();
        throw;
    }
    cleanUp();
    return result;
}

bool ExportTable(TDataSet& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure) {
    TPaddedLayout layout(settings);
    return ExportTable(table, std::move(fileName), layout, bar, screen, failure);
}

} // namespace dorvek
