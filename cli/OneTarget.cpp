#include "OneTarget.h"

#include "ConsoleGauge.h"
#include "ExitStatus.h"
#include "Layouts.h"
#include "Sources.h"
#include "StopSignals.h"
#include "SystemError.h"
#include "export/AtomicTarget.h"
#include "export/DisplayName.h"
#include "export/ExportFailure.h"
#include "export/OutputFormats.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// The table's file below the folder source it was found in, or as given.
std::string PathBelowSource(const TSourceTable& table, const std::vector<std::string>& sources) {
    for (std::string folder : sources) {
        if (!IsFolder(folder)) continue;
        if (folder.back() != '/') folder += '/';
        if (table.Path.size() > folder.size() && table.Path.compare(0, folder.size(), folder) == 0)
            return table.Path.substr(folder.size());
    }
    return table.Path;
}

void ShowTargetFailure(const std::string& headline, std::exception_ptr error) {
    std::fprintf(stderr, "dorvek-cli: %s\n  %s\n", DisplayName(headline).c_str(),
                 DisplayName(FailureMessage(error)).c_str());
    if (const int system = SystemErrorOf(error); system != 0)
        std::fprintf(stderr, "  %s\n", DisplayName(SystemErrorText(system)).c_str());
}

void ShowNothingWritten(const std::string& file) {
    std::fputs(::access(file.c_str(), F_OK) == 0 ? "  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor.\n"
                                                 : "  Hiçbir şey yazılmadı: dosya oluşturulmadı.\n",
               stderr);
}

} // namespace

int ConvertIntoOneTarget(const TOptions& options, const TTableConverter& converter, TTableReporter& reporter,
                         const TFormatSettings& settings) {
    const TOutputFormat& format = *options.Format;
    const TSourceList sources = ListTables(options.Sources, options.Recursive);
    const bool listed = ReportListing(sources);
    if (sources.Tables.empty()) return kExitFailed;
    const bool toStandardOutput = options.Target == kStandardOutput;
    const std::string target = toStandardOutput ? options.Target : TargetWithExtension(options, options.Target);
    if (!toStandardOutput && IsFolderTarget(target)) {
        std::fprintf(stderr, "dorvek-cli: hedef bir klasör: %s\n  Birden çok tablo tek bir dosyaya yazılır: bir dosya "
                             "adı verin.\n",
                     DisplayName(target).c_str());
        return kExitUsage;
    }
    const std::string shownTarget = toStandardOutput ? std::string("standart çıktı") : DisplayName(target);

    const std::unique_ptr<TRecordSink> sink =
        format.MakeSink({options.Output, settings, toStandardOutput ? std::string() : target, TFlush::Blocks});
    // Until the target is in place a stop signal ends the run between two
    // records and the target is taken back.
    const bool inPlace = !toStandardOutput && TAtomicTarget(target).InPlace();
    std::optional<TStopSignals> stop;
    std::optional<TSignalGuard> guard;
    if (!toStandardOutput && !inPlace) guard.emplace(stop.emplace());
    auto stopped = [&]() -> bool { return stop && stop->Caught() != 0; };
    auto endAsStopped = [&] {
        sink->Abort();
        std::fprintf(stderr, "dorvek-cli: Dönüştürme durduruldu (SIG%s): -> %s\n", ::sigabbrev_np(stop->Caught()),
                     shownTarget.c_str());
        ShowNothingWritten(target);
        stop->ExitAsStopped();
    };

    // A step on the target itself (its opening, its commit) runs with the stop
    // signals held, so that the guard always knows which file to take back.
    auto onTarget = [&](auto step, std::string_view failure, bool nothingWritten) -> bool {
        try {
            if (guard) guard->Hold();
            step();
            if (guard) guard->Release();
            return true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (guard) guard->Release();
            sink->Abort();
            if (stopped()) endAsStopped();
            ShowTargetFailure(std::string(failure) + target, error);
            if (nothingWritten && !toStandardOutput) ShowNothingWritten(target);
            return false;
        }
    };

    if (!onTarget(
            [&] {
                sink->BeginRun();
                if (guard) guard->Protect(sink->PendingFile());
            },
            "Yeni dosya oluşturulamadı: ", false))
        return kExitFailed;

    std::size_t converted = 0;
    bool failed = !listed;
    for (const TSourceTable& table : sources.Tables) {
        TConsoleGauge bar(DisplayName(table.Path), ::isatty(STDERR_FILENO) == 1 && !toStandardOutput);
        TConvertWay way;
        way.Gauge = &bar;
        way.Guard = guard ? &*guard : nullptr;
        way.Sink = sink.get();
        way.SourcePath = PathBelowSource(table, options.Sources);
        TTableOutcome outcome = converter.Convert(table.Path, target, way);
        bar.Clear();
        if (stopped()) endAsStopped();
        const bool opened = outcome.Kind == TTableOutcome::Ran && outcome.Result.Stage != TConversionResult::NotOpened &&
                            outcome.Result.Stage != TConversionResult::Refused;
        // A failed table's report says nothing of the target, which is the run's.
        outcome.InPlace = true;
        if (reporter.Report(outcome)) {
            ++converted;
            continue;
        }
        failed = true;
        // A table that broke off mid-way cannot be taken out of the target
        // again; without --salvage no table may be missing from it.
        if (opened || !options.Salvage) {
            sink->Abort();
            std::fprintf(stderr, "dorvek-cli: %s tablosu dönüştürülemediği için hiçbir tablo yazılmadı: %s\n",
                         DisplayName(table.Path).c_str(), shownTarget.c_str());
            if (!toStandardOutput) ShowNothingWritten(target);
            return kExitFailed;
        }
    }

    if (!onTarget(
            [&] {
                if (guard) guard->Check();
                sink->EndRun();
                if (guard) guard->Protect({});
            },
            "Dönüştürme yarıda kaldı: -> ", true))
        return kExitFailed;
    reporter.ReportCutTexts();
    // Standard output is the target's own.
    if (!toStandardOutput) std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", sources.Tables.size(), converted);
    if (failed) return kExitFailed;
    return reporter.Salvaged() ? kExitDamaged : kExitOk;
}

} // namespace dorvek::cli
