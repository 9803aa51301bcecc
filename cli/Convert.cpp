#include "Convert.h"

#include "BatchTargets.h"
#include "CharsetNotes.h"
#include "ConsoleGauge.h"
#include "ExitStatus.h"
#include "Layouts.h"
#include "Password.h"
#include "SalvageReport.h"
#include "Sources.h"
#include "StopSignals.h"
#include "SystemError.h"
#include "locale/LocaleService.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/AtomicTarget.h"
#include "export/DisplayName.h"
#include "export/ExportFailure.h"
#include "export/Conversion.h"
#include "export/OutputFormats.h"
#include "export/SourceGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// The target that stands for standard output.
const std::string kStandardOutput = "-";

// The one table's target as given, as the file it is written to: "-" as it
// is; a folder's file under the table's name; else the name, with the
// layout's extension when it has none.
std::string TargetOfTable(const TOptions& options, const std::string& source, const std::string& target) {
    if (target == kStandardOutput) return target;
    if (IsFolderTarget(target)) return TargetInFolder(target, {source, BaseName(source)}, TargetExtension(options));
    return TargetWithExtension(options, target);
}

// The headline and the detail, and below them the system's own words for
// the error number the detail may only give as a number.
void ShowFailure(const TFailureText& text, int systemError = 0) {
    std::fprintf(stderr, "dorvek-cli: %s\n", DisplayName(text.Headline).c_str());
    if (!text.Detail.empty()) std::fprintf(stderr, "  %s\n", DisplayName(text.Detail).c_str());
    if (systemError != 0) std::fprintf(stderr, "  %s\n", DisplayName(SystemErrorText(systemError)).c_str());
}

// What a run that did not finish left at its target: nothing of its own.
void ShowNothingWritten(const std::string& file) {
    std::fputs(::access(file.c_str(), F_OK) == 0 ? "  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor.\n"
                                                 : "  Hiçbir şey yazılmadı: dosya oluşturulmadı.\n",
               stderr);
}

// The stop signals as the conversion sees them.
class TSignalGuard final : public TRunGuard {
public:
    explicit TSignalGuard(TStopSignals& stop) : stop_(stop) {}
    void Check() const override { stop_.Check(); }
    int Caught() const override { return stop_.Caught(); }
    void Hold() override { held_.emplace(); }
    void Release() override { held_.reset(); }
    void Protect(const std::string& file) override {
        if (file.empty()) stop_.Unguard();
        else stop_.Guard(file);
    }

private:
    TStopSignals& stop_;
    std::optional<THeldSignals> held_;
};

class TConverter {
public:
    TConverter(TPasswordSession& passwords, const TOptions& options)
        : progress_(::isatty(STDERR_FILENO) == 1), passwords_(passwords), options_(options) {}

    // Called once each table is open, before its records are read.
    std::function<void()> AfterOpen;
    // What the tables' text is read in; 0: what each table records.
    int SourceCodePage = 0;
    // --salvage: damaged tables give what can still be read and say what was
    // lost; Salvaged counts the tables that lost something.
    bool Salvage = false;
    std::size_t Salvaged = 0;
    // Workers that may lay out one table's parts at once.
    unsigned Jobs = 1;

    // Converts one table into file: a file name as TargetOfTable gives it, or
    // "-" for standard output. Says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& file) {
        // Names are shown with their control characters escaped, and so are the
        // messages of the engine and the system, which name them too.
        const std::string shownSource = DisplayName(source);
        TConversion conversion;
        conversion.Source = source;
        SplitTablePath(source, conversion.Directory, conversion.TableName);
        if (conversion.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", shownSource.c_str());
            return false;
        }
        // Replacing a file that holds another table would destroy that table
        // (the table's own files are the conversion's to refuse).
        if (file != kStandardOutput &&
            CheckTargetIsNotSource(conversion.Directory, conversion.TableName, file).Step == TExportFailure::None)
            if (const TExportFailure refused = CheckTargetIsNoTable(file); refused.Step != TExportFailure::None) {
                ShowFailure(DescribeExportFailure(refused, source));
                return false;
            }
        const TOutputFormat& format = *options_.Format;
        TOpenOptions open;
        open.SourceCodePage = SourceCodePage;
        format.PrepareOpen(options_.Output, open);
        const TCharsetNotes charset(options_);
        charset.Prepare(open);
        if (Salvage) open.Damage = TDamage::Salvage;
        // A table whose blocks hold fewer records than its header counts has
        // lost some: that is damage here, told as such (the window only warns).
        open.MissingRecordsAreDamage = true;
        passwords_.Prompt().Forget();
        passwords_.Apply(open);
        conversion.AfterOpen = AfterOpen;

        const bool toStandardOutput = file == kStandardOutput;
        // Standard output: no progress bar and no temporary file. Nobody sees a
        // temporary file before it is whole, and a pipe is read the same in
        // large writes: the lines go out in blocks.
        const std::unique_ptr<TRecordSink> sink =
            format.MakeSink({options_.Output, locale_.Settings(), toStandardOutput ? std::string() : file,
                             TFlush::Blocks});
        const bool inPlace = !toStandardOutput && TAtomicTarget(file).InPlace();
        TConsoleGauge bar(shownSource, progress_ && !toStandardOutput);
        // A file appears whole or not at all: until it has taken the target's
        // place, a stop signal ends the run between two records, the temporary
        // file is removed and the program ends with 128 plus the signal. Written
        // in place there is nothing to take back: the signals keep their usual effect.
        std::optional<TStopSignals> stop;
        std::optional<TSignalGuard> guard;
        if (!toStandardOutput && !inPlace) {
            stop.emplace();
            guard.emplace(*stop);
        }
        conversion.Target = toStandardOutput ? std::string() : file;
        conversion.ShownTarget = toStandardOutput ? "standart çıktı" : file;
        conversion.Sink = sink.get();
        conversion.Gauge = &bar;
        conversion.Guard = guard ? &*guard : nullptr;
        conversion.Jobs = Jobs;

        const TConversionResult result = ConvertTableFile(conversion, open);
        WipePasswords(open);
        bar.Clear();
        const bool done = Report(result, shownSource, file, inPlace, stop ? &*stop : nullptr);
        if (done)
            for (const std::string& line :
                 charset.Lines(source, open, result.Notes.Conversion, result.CodePageDetection, shownSource))
                std::fprintf(stderr, "dorvek-cli: %s\n", line.c_str());
        return done;
    }

private:
    // Says what happened; true when the table was converted.
    bool Report(const TConversionResult& result, const std::string& shownSource, const std::string& file,
                bool inPlace, TStopSignals* stop) {
        switch (result.Stage) {
        case TConversionResult::Done:
            break;
        case TConversionResult::Refused:
            ShowFailure(result.Text);
            return false;
        case TConversionResult::NotOpened:
            ShowFailure(result.Text);
            if (const std::string reason = TranslatedSystemErrorText(result.SystemError); !reason.empty())
                std::fprintf(stderr, "  %s\n", DisplayName(reason).c_str());
            if (!passwords_.Prompt().Hint().empty())
                std::fprintf(stderr, "  %s\n", passwords_.Prompt().Hint().c_str());
            return false;
        case TConversionResult::Stopped:
            std::fprintf(stderr, "dorvek-cli: Dönüştürme durduruldu (SIG%s): %s -> %s\n",
                         ::sigabbrev_np(result.Signal), shownSource.c_str(), DisplayName(file).c_str());
            ShowNothingWritten(file);
            stop->ExitAsStopped();
        case TConversionResult::NotCreated:
            ShowFailure(result.Text, result.SystemError);
            return false;
        case TConversionResult::Failed:
            // A reader that closed the pipe of standard output ends the run
            // without a word, as it ends other filters (with SIGPIPE at its
            // default, the signal ends it first).
            if (file == kStandardOutput && result.SystemError == EPIPE) return false;
            ShowFailure(result.Text, result.SystemError);
            if (file != kStandardOutput && !inPlace) ShowNothingWritten(file);
            PrintSalvageHint(result.Error);
            return false;
        }
        if (Salvage) {
            // The report says what the header counted against what was found.
            if (PrintSalvageReport(shownSource, DisplayName(file), result.Salvage)) ++Salvaged;
        } else if (!result.CountWarning.empty()) {
            // Everything the blocks hold is written; say so when the header counted otherwise.
            std::fprintf(stderr, "dorvek-cli: Uyarı: %s\n", DisplayName(result.CountWarning).c_str());
        }
        if (const std::string w =
                ReplacementWarning(*options_.Format, options_.Output, result.Notes.Conversion, shownSource);
            !w.empty())
            std::fprintf(stderr, "dorvek-cli: %s\n", w.c_str());
        // The file is whole; the program still ends as it was asked to.
        if (stop && stop->Caught() != 0) stop->ExitAsStopped();
        return true;
    }

    TLocaleService locale_;
    bool progress_;
    TPasswordSession& passwords_;
    const TOptions& options_; // the layout's
};

// Every table converted is 0, or 3 when one lost something to its damage.
int ExitStatus(const TConverter& converter, bool allConverted) {
    if (!allConverted) return kExitFailed;
    return converter.Salvaged ? kExitDamaged : kExitOk;
}

// Every table into the output folder. Two tables aimed at one file (the same
// name from different folders, or names a link or the file system makes one)
// would overwrite each other: the second fails. The same table given twice is
// converted once.
int ConvertIntoFolder(TConverter& converter, const TOptions& options) {
    const TSourceList sources = ListTables(options.Sources, options.Recursive);
    const bool listed = ReportListing(sources);
    const std::vector<TSourceTable>& tables = sources.Tables;
    std::size_t succeeded = 0, repeated = 0;
    TBatchTargets batch;
    for (const TSourceTable& table : tables) {
        const std::string target = TargetInFolder(options.OutDir, table, TargetExtension(options));
        if (const TBatchClaim claim = batch.Check(table.Path, target); claim.Kind != TBatchClaim::Free) {
            ReportClaim(claim, table.Path, target);
            if (claim.Kind == TBatchClaim::SameTable) ++repeated;
            continue;
        }
        const bool done = converter.Convert(table.Path, target);
        if (done) ++succeeded;
        batch.Note(table.Path, target, done);
    }
    // A run without a table has nothing to count: the listing has said why.
    if (!tables.empty())
        std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", tables.size() - repeated, succeeded);
    return ExitStatus(converter, listed && succeeded + repeated == tables.size());
}

} // namespace

int RunConvert(const TOptions& options) {
    std::unique_ptr<TPasswordSession> session;
    try {
        session = std::make_unique<TPasswordSession>(options.PasswordFile);
    } catch (const Exception& e) {
        std::fprintf(stderr, "dorvek-cli: %s\n", DisplayName(e.what()).c_str());
        return kExitFailed;
    }
    TConverter converter(*session, options);
    converter.SourceCodePage = options.CodePage;
    converter.Salvage = options.Salvage;
    converter.Jobs = options.Jobs != 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
    if (options.OutDir.empty()) {
        // The one table holds what it needs of the password once it is open.
        converter.AfterOpen = [&session] { session->DropPassword(); };
        const std::string& source = options.Sources.front();
        return ExitStatus(converter, converter.Convert(source, TargetOfTable(options, source, options.Target)));
    }
    return ConvertIntoFolder(converter, options);
}

} // namespace dorvek::cli
