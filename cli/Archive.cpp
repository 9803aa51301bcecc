#include "Archive.h"

#include "BatchTargets.h"
#include "ExitStatus.h"
#include "Layouts.h"
#include "RunProgress.h"
#include "Sources.h"
#include "StopSignals.h"
#include "SystemError.h"
#include "export/DisplayName.h"
#include "export/OrderedWork.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// How many results a run keeps for each table converted at once, while an
// earlier, longer table has not been reported: memory grows with --jobs, never
// with the number of tables.
constexpr std::size_t kKeptPerJob = 16;

struct TFolderTable {
    std::string Source, Target;
    std::uint64_t Bytes = 0;
    // The latest earlier table whose target may be the same file, which must
    // have ended before this one can tell whether its target is taken; kNone: none.
    std::size_t After = TOrderedWork::kNone;
};

// The run's tables and what each one needs of the others.
class TFolderRun {
public:
    TFolderRun(const TTableConverter& converter, TRunManifest& manifest, std::vector<TFolderTable> tables,
               TRunProgress& progress)
        : converter_(converter), manifest_(manifest), tables_(std::move(tables)), progress_(progress) {}

    const std::vector<TFolderTable>& Tables() const { return tables_; }

    // One table, in whichever thread; slot: its place in the progress line.
    TTableOutcome Work(std::size_t index, unsigned slot, const TConvertWay& way) {
        const TFolderTable& table = tables_[index];
        TTableOutcome outcome;
        outcome.Source = table.Source;
        outcome.Target = table.Target;
        bool salvaged = false;
        if (TBatchClaim claim = Check(table); claim.Kind != TBatchClaim::Free) {
            outcome.Kind = TTableOutcome::Claimed;
            outcome.Claim = std::move(claim);
            progress_.Passed(table.Bytes);
        } else if (manifest_.Finished(table.Source, table.Target, salvaged)) {
            outcome.Kind = TTableOutcome::Resumed;
            outcome.ResumedSalvaged = salvaged;
            Note(table, true);
            progress_.Passed(table.Bytes);
        } else {
            progress_.Started(slot, DisplayName(table.Source.substr(table.Source.rfind('/') + 1)), table.Bytes);
            outcome = converter_.Convert(table.Source, table.Target, way);
            Note(table, outcome.Converted());
            progress_.Finished(slot, outcome.Result.Notes.Records);
        }
        manifest_.Note(outcome);
        return outcome;
    }

private:
    // The batch's check of the targets, one table at a time.
    TBatchClaim Check(const TFolderTable& table) {
        std::lock_guard lock(mutex_);
        return batch_.Check(table.Source, table.Target);
    }
    void Note(const TFolderTable& table, bool written) {
        std::lock_guard lock(mutex_);
        batch_.Note(table.Source, table.Target, written);
    }

    const TTableConverter& converter_;
    TRunManifest& manifest_;
    std::vector<TFolderTable> tables_;
    TRunProgress& progress_;
    std::mutex mutex_;
    TBatchTargets batch_;
};

// One table after the other in this thread, as the window's user would:
// a protected table may ask for its password on the terminal.
std::size_t RunInTurn(TFolderRun& run, TTableReporter& reporter, TRunProgress& progress, unsigned jobs) {
    std::size_t converted = 0;
    for (std::size_t i = 0; i < run.Tables().size(); ++i) {
        TRunGauge gauge(progress, 0, true);
        TConvertWay way;
        way.Gauge = &gauge;
        way.Jobs = jobs;
        const TTableOutcome outcome = run.Work(i, 0, way);
        progress.Clear();
        if (reporter.Report(outcome)) ++converted;
    }
    return converted;
}

// Up to workers tables at once in threads of their own, reported here in
// their order, each table laying out its parts on its share of the jobs. The
// stop signals reach every table under way; no table asks for a password.
std::size_t RunAtOnce(TFolderRun& run, TTableReporter& reporter, TRunProgress& progress, unsigned workers,
                      unsigned jobs) {
    const std::vector<TFolderTable>& tables = run.Tables();
    TOrderedWork::TPlan plan;
    plan.Count = tables.size();
    plan.Workers = workers;
    plan.Window = std::min<std::size_t>(tables.size(), kKeptPerJob * workers);
    for (const TFolderTable& table : tables) plan.After.push_back(table.After);

    // Made before the workers, which take its blocked signals over.
    TRunStop stop(workers);
    reporter.BeforeSpeaking = [&progress] { progress.Clear(); };
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::vector<std::unique_ptr<TTableOutcome>> kept(plan.Window);
    std::size_t converted = 0;
    {
        TOrderedWork work(
            plan,
            [&](std::size_t item, unsigned worker) {
                TRunGauge gauge(progress, worker, false);
                TConvertWay way;
                way.Gauge = &gauge;
                way.Guard = &stop.Guard(worker);
                way.MayAsk = false;
                way.Jobs = std::max(1u, jobs / workers);
                kept[item % plan.Window] = std::make_unique<TTableOutcome>(run.Work(item, worker, way));
            },
            [wake] { ::eventfd_write(wake, 1); });
        progress.Draw(true);
        for (;;) {
            pollfd ready[2] = {{stop.Descriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
            // The progress line moves on its own between two tables' ends.
            ::poll(ready, 2, progress.Visible() ? 100 : wake < 0 ? 10 : -1);
            stop.Read();
            if (stop.Caught() != 0) work.Stop();
            eventfd_t count;
            if (wake >= 0) ::eventfd_read(wake, &count);
            while (const std::optional<std::size_t> item = work.Take()) {
                const std::unique_ptr<TTableOutcome> outcome = std::move(kept[*item % plan.Window]);
                if (reporter.Report(*outcome)) ++converted;
            }
            if (work.Finished()) break;
            progress.Draw();
        }
    }
    if (wake >= 0) ::close(wake);
    reporter.BeforeSpeaking = nullptr;
    progress.Clear();
    // A signal that came as the last table ended still stops the run.
    stop.Read();
    if (stop.Caught() != 0) ExitAsStopped(stop.Caught());
    return converted;
}

unsigned MachineCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned JobCount(const TOptions& options) {
    // Several tables into one target go in one after the other.
    if (options.Format->OneTarget && options.OutDir.empty()) return 1;
    return options.Jobs != 0 ? options.Jobs : MachineCores();
}

TRunManifest::TRunManifest(const TOptions& options) : options_(options) {
    if (!options.Resume.empty()) resume_ = TResumeList::Read(options.Resume);
    const std::string& file = !options.Resume.empty() ? options.Resume : options.Manifest;
    if (!file.empty()) writer_ = std::make_unique<TManifestWriter>(file);
}

bool TRunManifest::Finished(const std::string& source, const std::string& target, bool& salvaged) const {
    if (!resume_ || target == kStandardOutput) return false;
    const TFinishedTable* line = resume_->Find(source, target);
    if (!line || (line->Outcome != "converted" && line->Outcome != "salvaged") ||
        line->Format != options_.Format->Name)
        return false;
    const std::optional<TFileFacts> now = RegularFileFacts(source);
    const std::optional<TFileFacts> written = RegularFileFacts(target);
    if (!now || !written || line->SourceSize != now->Size || line->SourceModified != FileTimeText(now->Modified) ||
        line->TargetSize != written->Size)
        return false;
    salvaged = line->Outcome == "salvaged";
    return true;
}

void TRunManifest::Note(const TTableOutcome& outcome) {
    if (!writer_) return;
    if (const std::optional<TManifestEntry> entry = outcome.ManifestEntry(options_))
        writer_->Append(ManifestLine(*entry));
}

void TRunManifest::ReportUnreadable() const {
    if (resume_ && resume_->Unreadable() != 0)
        std::fprintf(stderr, "dorvek-cli: Uyarı: %s: manifest dosyasının %zu satırı okunamadı; o satırların tabloları "
                             "yeniden dönüştürülür.\n",
                     DisplayName(options_.Resume).c_str(), resume_->Unreadable());
}

bool TRunManifest::ReportWritten() const {
    if (!writer_ || writer_->Error() == 0) return true;
    std::fprintf(stderr, "dorvek-cli: Manifest dosyası yazılamadı: %s\n  %s\n", DisplayName(writer_->Path()).c_str(),
                 DisplayName(SystemErrorText(writer_->Error())).c_str());
    return false;
}

int ConvertIntoFolder(const TOptions& options, const TTableConverter& converter, TTableReporter& reporter,
                      TRunManifest& manifest) {
    const TSourceList sources = ListTables(options.Sources, options.Recursive);
    const bool listed = ReportListing(sources);
    std::vector<TFolderTable> tables;
    std::map<std::string, std::size_t> lastWith; // target name key -> the latest table with it
    std::uint64_t bytes = 0;
    for (const TSourceTable& source : sources.Tables) {
        TFolderTable table{source.Path, TargetInFolder(options.OutDir, source, TargetExtension(options))};
        if (const std::optional<TFileFacts> facts = RegularFileFacts(table.Source)) table.Bytes = facts->Size;
        bytes += table.Bytes;
        const auto [earlier, first] = lastWith.try_emplace(TargetNameKey(table.Target), tables.size());
        if (!first) {
            table.After = earlier->second;
            earlier->second = tables.size();
        }
        tables.push_back(std::move(table));
    }
    const std::size_t count = tables.size();
    const unsigned jobs = JobCount(options);
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
    TRunProgress progress(::isatty(STDERR_FILENO) == 1, count, bytes, std::max(workers, 1u));
    TFolderRun run(converter, manifest, std::move(tables), progress);
    const std::size_t converted =
        workers > 1 ? RunAtOnce(run, reporter, progress, workers, jobs) : RunInTurn(run, reporter, progress, jobs);
    // A run without a table has nothing to count: the listing has said why.
    // A table given twice counts once.
    const std::size_t tablesCounted = count - reporter.Repeated();
    if (count != 0 && reporter.Resumed() == 0)
        std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", tablesCounted, converted);
    else if (count != 0)
        std::printf("%zu tablodan %zu tanesi dönüştürüldü (%zu tanesi önceki bir çalıştırmada).\n", tablesCounted,
                    converted, reporter.Resumed());
    if (!listed || converted + reporter.Repeated() != count) return kExitFailed;
    return reporter.Salvaged() ? kExitDamaged : kExitOk;
}

} // namespace dorvek::cli
