#pragma once
// A run over many tables (--out-dir): every table of the sources into the
// output folder, one after the other (--jobs 1) or several at once, each
// table's messages in the order of the sources whichever finishes first; the
// manifest of the run (--manifest) and the resuming of an earlier one (--resume).

#include "Manifest.h"
#include "Options.h"
#include "TableConversion.h"

#include <memory>
#include <optional>
#include <string>

namespace dorvek::cli {

// How many tables a run converts at once: --jobs, else as many as the cores
// the program may run on; one for a format that fills one target.
unsigned JobCount(const TOptions& options);

// The manifest a run writes and the one it resumes.
class TRunManifest {
public:
    // Opens what the options ask for; raises Exception (Turkish, naming the
    // file) when the manifest cannot be read or opened for appending.
    explicit TRunManifest(const TOptions& options);

    // True when the earlier run converted (or salvaged) source into target
    // and neither the source (size and modification time) nor the target
    // (size) has changed since; salvaged then says whether it lost something.
    bool Finished(const std::string& source, const std::string& target, bool& salvaged) const;
    // Appends the table's line, from any thread.
    void Note(const TTableOutcome& outcome);

    // Said on standard error: before the run, the lines of the resumed
    // manifest that could not be read; after it, that the manifest could not
    // be written (then false).
    void ReportUnreadable() const;
    bool ReportWritten() const;

private:
    const TOptions& options_;
    std::optional<TResumeList> resume_;
    std::unique_ptr<TManifestWriter> writer_;
};

// Converts every table of options.Sources into options.OutDir and prints the
// count; the exit status of the run.
int ConvertIntoFolder(const TOptions& options, const TTableConverter& converter, TTableReporter& reporter,
                      TRunManifest& manifest);

} // namespace dorvek::cli
