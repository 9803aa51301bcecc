#pragma once
// One table of a dorvek-cli run, in two steps: its conversion, which prints
// nothing and may run in a thread of its own beside other tables', and its
// report on standard error, made in the main thread in the order of the
// sources. What the manifest keeps of it comes from the same outcome.

#include "BatchTargets.h"
#include "Manifest.h"
#include "Options.h"
#include "Password.h"
#include "StopSignals.h"
#include "export/Conversion.h"
#include "export/FormatSettings.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

// The target that stands for standard output.
inline const std::string kStandardOutput = "-";

// A file's size and modification time, as a resumed run compares them.
struct TFileFacts {
    std::uint64_t Size = 0;
    timespec Modified {};
};
// nullopt when the path names no regular file.
std::optional<TFileFacts> RegularFileFacts(const std::string& path);

struct TTableOutcome {
    enum TKind {
        Ran,         // the conversion ran: Result says how it ended
        NoFileName,  // the source names no file: nothing was opened
        Claimed,     // an earlier table of the run has the target (Claim): passed over
        Resumed,     // converted by an earlier run and unchanged since: passed over
    };
    TKind Kind = Ran;
    std::string Source;
    std::string Target; // the file as the run writes it, or "-"
    bool InPlace = false;
    TConversionResult Result;
    // Claimed: what the earlier table did with the target.
    TBatchClaim Claim;
    // Why a protected table did not open, when the prompt knows.
    std::string PasswordHint;
    // Failed: the line that names --salvage, when it would have helped.
    std::string SalvageHint;
    // Converted: what is said of the table's characters, as shown and as the
    // names are.
    std::vector<std::string> CharsetLines, CharsetNotes;
    // The source as it was before the conversion.
    std::optional<TFileFacts> SourceFacts;
    double Seconds = 0;
    // Resumed: the earlier run salvaged it.
    bool ResumedSalvaged = false;
    // A run of one table at a time catches the stop signals while a table
    // writes its temporary file; they are kept until the table is reported,
    // which then ends the program if one came.
    std::unique_ptr<TStopSignals> Signals;

    // Converted (also salvaged, or passed over as converted before).
    bool Converted() const;
    // What the manifest says of the table; nullopt when it says nothing
    // (a table stopped, or passed over as converted before).
    std::optional<TManifestEntry> ManifestEntry(const TOptions& options) const;
};

// How a table is converted.
struct TConvertWay {
    TCustomGauge* Gauge = nullptr;
    // The guard of a run whose tables are converted at once; null: the table
    // catches the stop signals itself while it writes a temporary file.
    TRunGuard* Guard = nullptr;
    // The password prompt may ask on the terminal.
    bool MayAsk = true;
    // The workers that may lay out the table's parts.
    unsigned Jobs = 1;
    std::function<void()> AfterOpen;
    // A sink the run shares among its tables (several tables into one
    // target): the table goes into it, whose run is the caller's; null: the
    // table's own sink, made for its target.
    TRecordSink* Sink = nullptr;
    // For the shared sink: the table's file below the folder it came from.
    std::string SourcePath;
};

class TTableConverter {
public:
    TTableConverter(const TOptions& options, const TPasswordSession& passwords, const TFormatSettings& settings)
        : options_(options), passwords_(passwords), settings_(settings) {}

    // Converts the table at source into file (as the run writes it, or "-"
    // for standard output). Prints nothing; with way.Guard, several may run
    // at once in threads.
    TTableOutcome Convert(const std::string& source, const std::string& file, const TConvertWay& way) const;

private:
    const TOptions& options_;
    const TPasswordSession& passwords_;
    const TFormatSettings& settings_;
};

// The reports, in the main thread.
class TTableReporter {
public:
    explicit TTableReporter(const TOptions& options) : options_(options) {}

    // Called before a report writes its first line (a progress line makes way).
    std::function<void()> BeforeSpeaking;

    // Says on standard error what happened; true when the table was
    // converted. A run of one table at a time that a signal stopped ends
    // here, once its table is reported.
    bool Report(const TTableOutcome& outcome);
    // The tables a salvage lost something of, also in an earlier run.
    std::size_t Salvaged() const { return salvaged_; }
    // The tables passed over as converted by an earlier run.
    std::size_t Resumed() const { return resumed_; }
    // The tables given twice, passed over the second time.
    std::size_t Repeated() const { return repeated_; }
    // Texts that the format cut (a workbook's cell holds 32,767 characters).
    std::uint64_t CutTexts() const { return cutTexts_; }
    // The run's line for them on standard error, when there were any.
    void ReportCutTexts() const;

private:
    void Speak() const {
        if (BeforeSpeaking) BeforeSpeaking();
    }

    const TOptions& options_;
    std::size_t salvaged_ = 0, resumed_ = 0, repeated_ = 0;
    std::uint64_t cutTexts_ = 0;
};

// The stop signals of a run, as the conversion sees them.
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

} // namespace dorvek::cli
