#include "ExportRun.h"

#include "Layout.h"
#include "TextWriter.h"

#include <exception>

namespace dorvek {

namespace {

std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown error";
    }
}

void Report(TExportFailure* failure, TExportFailure::TStep step, std::string fileName,
            std::exception_ptr e) {
    if (!failure) return;
    failure->Step = step;
    failure->FileName = std::move(fileName);
    failure->Message = MessageOf(e);
}

} // namespace

std::string TargetFileName(std::string fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) fileName += ".Csv";
    return fileName;
}

bool ExportTable(TDataSet& table, std::string fileName, TCustomGauge& bar, TScreenCursor& screen,
                 const TFormatSettings& settings, TExportFailure* failure) {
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
        if (std::size_t slash = fileName.rfind('/'); slash != std::string::npos && slash > 0)
            ForceDirectories(fileName.substr(0, slash));

        bool created = true;
        try {
            file.Rewrite(fileName);
        } catch (...) {
            Report(failure, TExportFailure::FileNotCreated, fileName, std::current_exception());
            created = false;
        }
        if (created) {
            TLineBuilder lines(table, settings);
            std::string line;
            lines.AppendHeaderLine(line);
            file.WriteLn(line);
            while (!table.Eof()) {
                line.clear();
                lines.AppendRecordLine(line);
                file.WriteLn(line);
                file.Flush();
                table.Next();
                bar.SetProgress(table.RecNo());
            }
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

} // namespace dorvek
