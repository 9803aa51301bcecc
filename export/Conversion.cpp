#include "Conversion.h"

#include "ExportRun.h"
#include "PartedRun.h"
#include "SourceGuard.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"

#include <optional>
#include <utility>

namespace dorvek {

namespace {

// The sink of a guarded run: stopped between records, its pending file
// protected from a hard stop while it exists.
class TGuardedSink final : public TRecordSink {
public:
    TGuardedSink(TRecordSink& sink, TRunGuard& guard) : sink_(sink), guard_(guard) {}
    void BeginRun() override {
        Held held(guard_);
        sink_.BeginRun();
        guard_.Protect(sink_.PendingFile());
    }
    void BeginTable(const TSinkTable& table) override { sink_.BeginTable(table); }
    void Record() override {
        guard_.Check();
        sink_.Record();
    }
    void EndTable(TTableNotes& notes) override { sink_.EndTable(notes); }
    // The last stop before the target takes its place.
    void EndRun() override {
        Held held(guard_);
        guard_.Check();
        sink_.EndRun();
        guard_.Protect({});
    }
    void Abort() noexcept override {
        sink_.Abort();
        guard_.Protect({});
    }
    std::string PendingFile() const override { return sink_.PendingFile(); }
    // The guard is checked while the writer waits for the parts.
    std::unique_ptr<TPartWriter> PartWriter() const override { return sink_.PartWriter(); }
    void AppendPart(std::string_view bytes) override { sink_.AppendPart(bytes); }

private:
    struct Held {
        explicit Held(TRunGuard& guard) : guard(guard) { guard.Hold(); }
        ~Held() { guard.Release(); }
        TRunGuard& guard;
    };
    TRecordSink& sink_;
    TRunGuard& guard_;
};

std::string BaseNameOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace

int SystemErrorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EInOutError& e) {
        return e.ErrorCode;
    } catch (...) {
        return 0;
    }
}

// The same behind a table file that could not be opened or read.
int FileSourceErrorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EFileSourceError& e) {
        return e.ErrorCode;
    } catch (...) {
        return 0;
    }
}

TConversionResult RunConversion(TDataSet& table, const TConversion& c) {
    TConversionResult result;
    const std::string& shownTarget = c.ShownTarget.empty() ? c.Target : c.ShownTarget;

    if (!c.TableName.empty() && !c.Target.empty()) {
        TExportFailure refused = CheckTargetIsNotSource(c.Directory, c.TableName, c.Target);
        if (refused.Step != TExportFailure::None) {
            result.Stage = TConversionResult::Refused;
            result.Text = DescribeExportFailure(refused, c.Source);
            result.Quiet = std::move(refused);
            return result;
        }
    }

    try {
        table.Open();
    } catch (...) {
        result.Stage = TConversionResult::NotOpened;
        result.SystemError = FileSourceErrorOf(std::current_exception());
        result.Quiet = {TExportFailure::TableNotOpened, {}, FailureMessage(std::current_exception())};
        result.Text = DescribeExportFailure(result.Quiet, c.Source);
        // A table left half open would fail every later run.
        try { table.Close(); } catch (...) {}
        return result;
    }
    if (c.AfterOpen) c.AfterOpen();

    std::optional<TGuardedSink> guarded;
    if (c.Guard) guarded.emplace(*c.Sink, *c.Guard);
    TRecordSink& sink = guarded ? static_cast<TRecordSink&>(*guarded) : *c.Sink;
    TCustomGauge noGauge;
    TCustomGauge& gauge = c.Gauge ? *c.Gauge : noGauge;

    bool controlsDisabled = false;
    bool begun = false; // the sink's run, or the table in it
    auto cleanUp = [&] {
        if (c.Cursor) c.Cursor->SetCursor(crDefault);
        gauge.SetProgress(0);
        if (controlsDisabled) table.EnableControls();
        if (const TTableFacts* facts = table.Facts()) result.Facts = *facts;
        table.Close();
        result.CountWarning = table.CountWarning();
        result.Salvage = table.SalvageReport();
        result.Notes.Conversion = table.ConversionCounts();
    };
    try {
        if (c.Cursor) c.Cursor->SetCursor(crHourGlass);
        table.DisableControls();
        controlsDisabled = true;
        table.First();
        gauge.SetMaxValue(table.RecordCount());
        if (c.OwnsRun) {
            try {
                sink.BeginRun();
            } catch (...) {
                // A stop that came while the target was being made wins.
                result.Stage = c.Guard && c.Guard->Caught() != 0 ? TConversionResult::Stopped
                                                                  : TConversionResult::NotCreated;
                result.Signal = c.Guard ? c.Guard->Caught() : 0;
                result.Error = std::current_exception();
                result.SystemError = SystemErrorOf(result.Error);
                result.Quiet = {TExportFailure::FileNotCreated, c.Target, FailureMessage(result.Error)};
                result.Text = DescribeExportFailure(result.Quiet, c.Source);
                sink.Abort();
                cleanUp();
                return result;
            }
        }
        begun = true;
        TSinkTable sinkTable{c.OutputName.empty() ? BaseNameOf(c.TableName) : c.OutputName,
                             c.SourcePath.empty() ? c.Source : c.SourcePath, &table};
        if (!WriteTableInParts(sinkTable, sink, gauge, result.Notes, c.Jobs, c.Guard))
            WriteTable(sinkTable, sink, gauge, result.Notes);
        if (c.OwnsRun) sink.EndRun();
    } catch (...) {
        result.Error = std::current_exception();
        result.SystemError = SystemErrorOf(result.Error);
        if (begun && c.OwnsRun) sink.Abort();
        result.Stage = c.Guard && c.Guard->Caught() != 0 ? TConversionResult::Stopped : TConversionResult::Failed;
        result.Signal = c.Guard ? c.Guard->Caught() : 0;
        result.Text = DescribeExportFailure(result.Error, c.Source, shownTarget);
        try {
            cleanUp();
        } catch (...) {
        }
        return result;
    }
    cleanUp();
    return result;
}

TConversionResult ConvertTableFile(const TConversion& conversion, const TOpenOptions& open) {
    TTable table;
    table.DatabaseName = conversion.Directory;
    table.TableName = conversion.TableName;
    table.Options = open;
    if (!table.Options.Passwords) table.Options.Passwords.emplace();
    if (!table.Options.PasswordPrompt) table.Options.PasswordPrompt.emplace();
    TConversion c = conversion;
    c.AfterOpen = [&table, &conversion] {
        crypto::WipeAll(*table.Options.Passwords);
        if (conversion.AfterOpen) conversion.AfterOpen();
    };
    TConversionResult result = RunConversion(table, c);
    crypto::WipeAll(*table.Options.Passwords);
    result.CodePageDetection = table.CodePageDetection();
    return result;
}

} // namespace dorvek
