#include "TableConversion.h"

#include "CharsetNotes.h"
#include "SalvageReport.h"
#include "Sources.h"
#include "SystemError.h"
#include "export/AtomicTarget.h"
#include "export/DisplayName.h"
#include "export/OutputFormats.h"
#include "export/SourceGuard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvek::cli {

namespace {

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

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

std::optional<TFileFacts> RegularFileFacts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileFacts{static_cast<std::uint64_t>(st.st_size), st.st_mtim};
}

bool TTableOutcome::Converted() const {
    return Kind == Resumed || (Kind == Ran && Result.Converted());
}

std::optional<TManifestEntry> TTableOutcome::ManifestEntry(const TOptions& options) const {
    // A stopped table did not finish; a table passed over has its line from before.
    if (Kind == Resumed || (Kind == Claimed && Claim.Kind == TBatchClaim::SameTable) ||
        (Kind == Ran && Result.Stage == TConversionResult::Stopped))
        return std::nullopt;
    TManifestEntry e;
    e.Source = Source;
    e.Target = Target;
    e.Format = std::string(options.Format->Name);
    e.Seconds = Seconds;
    e.Outcome = "failed";
    if (SourceFacts) {
        e.SourceSize = SourceFacts->Size;
        e.SourceModified = FileTimeText(SourceFacts->Modified);
    }
    if (Kind == NoFileName) {
        e.Error = "Paradox dosyası açılamadı: " + Source + "\nDosya adı yok.";
        return e;
    }
    if (Kind == Claimed) {
        e.Error = Joined(ClaimLines(Claim, Source, Target));
        return e;
    }
    if (Result.Facts) e.HeaderRecords = Result.Facts->HeaderRecords;
    if (!Result.Converted()) {
        std::vector<std::string> lines{Result.Text.Headline};
        if (!Result.Text.Detail.empty()) lines.push_back(Result.Text.Detail);
        // As the report shows it: a table that did not open gives the system's
        // words only where they add to the engine's.
        const std::string system = Result.Stage == TConversionResult::NotOpened
                                       ? TranslatedSystemErrorText(Result.SystemError)
                                       : Result.SystemError != 0 ? SystemErrorText(Result.SystemError) : std::string();
        if (!system.empty()) lines.push_back(system);
        if (Result.Stage == TConversionResult::NotOpened && !PasswordHint.empty()) lines.push_back(PasswordHint);
        if (!SalvageHint.empty()) lines.push_back(SalvageHint);
        e.Error = Joined(lines);
        return e;
    }
    e.Records = Result.Notes.Records;
    std::vector<std::string> losses = options.Salvage ? SalvageReportLines(Result.Salvage) : std::vector<std::string>{};
    if (!losses.empty()) {
        // The summary's figures are the line's own.
        losses.pop_back();
        e.Outcome = "salvaged";
        e.Losses = std::move(losses);
    } else {
        e.Outcome = "converted";
    }
    if (!options.Salvage && !Result.CountWarning.empty()) e.Warnings.push_back("Uyarı: " + Result.CountWarning);
    if (std::string w = ReplacementWarning(*options.Format, options.Output, Result.Notes.Conversion, Source);
        !w.empty())
        e.Warnings.push_back(std::move(w));
    e.Warnings.insert(e.Warnings.end(), Result.Notes.Warnings.begin(), Result.Notes.Warnings.end());
    e.Warnings.insert(e.Warnings.end(), CharsetNotes.begin(), CharsetNotes.end());
    if (Target != kStandardOutput) {
        if (const std::optional<TFileFacts> target = RegularFileFacts(Target)) {
            e.TargetSize = target->Size;
            int error = 0;
            e.TargetSha256 = FileSha256(Target, error);
        }
    }
    return e;
}

TTableOutcome TTableConverter::Convert(const std::string& source, const std::string& file,
                                       const TConvertWay& way) const {
    const auto started = std::chrono::steady_clock::now();
    TTableOutcome o;
    o.Source = source;
    o.Target = file;
    TConversion conversion;
    conversion.Source = source;
    SplitTablePath(source, conversion.Directory, conversion.TableName);
    if (conversion.TableName.empty()) {
        o.Kind = TTableOutcome::NoFileName;
        return o;
    }
    o.SourceFacts = RegularFileFacts(source);
    // Replacing a file that holds another table would destroy that table
    // (the table's own files are the conversion's to refuse).
    if (file != kStandardOutput &&
        CheckTargetIsNotSource(conversion.Directory, conversion.TableName, file).Step == TExportFailure::None)
        if (TExportFailure refused = CheckTargetIsNoTable(file); refused.Step != TExportFailure::None) {
            o.Result.Stage = TConversionResult::Refused;
            o.Result.Text = DescribeExportFailure(refused, source);
            o.Result.Quiet = std::move(refused);
            return o;
        }
    const TOutputFormat& format = *options_.Format;
    TOpenOptions open;
    open.SourceCodePage = options_.CodePage;
    format.PrepareOpen(options_.Output, open);
    const TCharsetNotes charset(options_);
    charset.Prepare(open);
    if (options_.Salvage) open.Damage = TDamage::Salvage;
    // A table whose blocks hold fewer records than its header counts has
    // lost some: that is damage here, told as such (the window only warns).
    open.MissingRecordsAreDamage = true;
    TCliPasswordPrompt prompt = passwords_.TablePrompt(way.MayAsk);
    passwords_.Apply(open, prompt);
    conversion.AfterOpen = way.AfterOpen;

    const bool toStandardOutput = file == kStandardOutput;
    // Standard output: no temporary file. Nobody sees a temporary file before
    // it is whole, and a pipe is read the same in large writes: the lines go
    // out in blocks. A shared sink's run is the caller's, with its guard.
    std::unique_ptr<TRecordSink> own;
    if (!way.Sink)
        own = format.MakeSink({options_.Output, settings_, toStandardOutput ? std::string() : file, TFlush::Blocks});
    TRecordSink* const sink = way.Sink ? way.Sink : own.get();
    conversion.OwnsRun = way.Sink == nullptr;
    conversion.SourcePath = way.SourcePath;
    o.InPlace = !toStandardOutput && TAtomicTarget(file).InPlace();
    // A file appears whole or not at all: until it has taken the target's
    // place, a stop signal ends the run between two records and the temporary
    // file is removed. Written in place there is nothing to take back: the
    // signals keep their usual effect.
    std::optional<TSignalGuard> ownGuard;
    TRunGuard* guard = nullptr;
    if (way.Sink) {
        guard = way.Guard;
    } else if (!toStandardOutput && !o.InPlace) {
        if (way.Guard) {
            guard = way.Guard;
        } else {
            o.Signals = std::make_unique<TStopSignals>();
            guard = &ownGuard.emplace(*o.Signals);
        }
    }
    conversion.Target = toStandardOutput ? std::string() : file;
    conversion.ShownTarget = toStandardOutput ? "standart çıktı" : file;
    conversion.Sink = sink;
    conversion.Gauge = way.Gauge;
    conversion.Guard = guard;
    conversion.Jobs = way.Jobs;

    o.Result = ConvertTableFile(conversion, open);
    WipePasswords(open);
    o.PasswordHint = prompt.Hint();
    if (o.Result.Stage == TConversionResult::Failed) o.SalvageHint = SalvageHint(o.Result.Error);
    if (o.Result.Converted()) {
        o.CharsetLines = charset.Lines(source, open, o.Result.Notes.Conversion, o.Result.CodePageDetection,
                                       DisplayName(source));
        o.CharsetNotes = charset.Lines(source, open, o.Result.Notes.Conversion, o.Result.CodePageDetection, source);
    }
    // Its text is kept; the exception itself need not wait for the report.
    o.Result.Error = nullptr;
    o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return o;
}

bool TTableReporter::Report(const TTableOutcome& o) {
    // Names are shown with their control characters escaped, and so are the
    // messages of the engine and the system, which name them too.
    const std::string shownSource = DisplayName(o.Source);
    const std::string& file = o.Target;
    switch (o.Kind) {
    case TTableOutcome::Ran:
        break;
    case TTableOutcome::NoFileName:
        Speak();
        std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", shownSource.c_str());
        return false;
    case TTableOutcome::Claimed:
        Speak();
        ReportClaim(o.Claim, o.Source, o.Target);
        if (o.Claim.Kind == TBatchClaim::SameTable) ++repeated_;
        return false;
    case TTableOutcome::Resumed:
        ++resumed_;
        if (o.ResumedSalvaged) ++salvaged_;
        return true;
    }
    const TConversionResult& result = o.Result;
    const bool toStandardOutput = file == kStandardOutput;
    // A reader that closed the pipe of standard output ends the run without
    // a word, as it ends other filters (with SIGPIPE at its default, the
    // signal ends it first).
    if (result.Stage == TConversionResult::Failed && toStandardOutput && result.SystemError == EPIPE) return false;
    const std::string warning =
        result.Converted() ? ReplacementWarning(*options_.Format, options_.Output, result.Notes.Conversion, shownSource)
                           : std::string();
    const bool countWarning = !options_.Salvage && !result.CountWarning.empty();
    if (!result.Converted() || (options_.Salvage && result.Salvage.Damaged()) || countWarning || !warning.empty() ||
        !o.CharsetLines.empty() || !result.Notes.Warnings.empty())
        Speak();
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
        if (!o.PasswordHint.empty()) std::fprintf(stderr, "  %s\n", o.PasswordHint.c_str());
        return false;
    case TConversionResult::Stopped:
        std::fprintf(stderr, "dorvek-cli: Dönüştürme durduruldu (SIG%s): %s -> %s\n", ::sigabbrev_np(result.Signal),
                     shownSource.c_str(), DisplayName(file).c_str());
        ShowNothingWritten(file);
        // Tables converted at once: the run ends once all are reported.
        if (o.Signals) o.Signals->ExitAsStopped();
        return false;
    case TConversionResult::NotCreated:
        ShowFailure(result.Text, result.SystemError);
        return false;
    case TConversionResult::Failed:
        ShowFailure(result.Text, result.SystemError);
        if (!toStandardOutput && !o.InPlace) ShowNothingWritten(file);
        if (!o.SalvageHint.empty()) std::fprintf(stderr, "  %s\n", o.SalvageHint.c_str());
        return false;
    }
    if (options_.Salvage) {
        // The report says what the header counted against what was found.
        if (PrintSalvageReport(shownSource, DisplayName(file), result.Salvage)) ++salvaged_;
    } else if (countWarning) {
        // Everything the blocks hold is written; say so when the header counted otherwise.
        std::fprintf(stderr, "dorvek-cli: Uyarı: %s\n", DisplayName(result.CountWarning).c_str());
    }
    if (!warning.empty()) std::fprintf(stderr, "dorvek-cli: %s\n", warning.c_str());
    cutTexts_ += result.Notes.CutTexts;
    // What the format's sink says of the table (a cut text, a key the records break ...).
    for (const std::string& line : result.Notes.Warnings)
        std::fprintf(stderr, "dorvek-cli: %s\n", line.c_str());
    for (const std::string& line : o.CharsetLines) std::fprintf(stderr, "dorvek-cli: %s\n", line.c_str());
    // The file is whole; the program still ends as it was asked to.
    if (o.Signals && o.Signals->Caught() != 0) o.Signals->ExitAsStopped();
    return true;
}

void TTableReporter::ReportCutTexts() const {
    if (cutTexts_ == 0) return;
    Speak();
    std::fprintf(stderr, "dorvek-cli: Uyarı: %llu hücrenin metni Excel'in 32767 karakter sınırında kesildi.\n",
                 static_cast<unsigned long long>(cutTexts_));
}

} // namespace dorvek::cli
