#include "Convert.h"

#include "Archive.h"
#include "ConsoleGauge.h"
#include "ExitStatus.h"
#include "Layouts.h"
#include "OneTarget.h"
#include "Password.h"
#include "Sources.h"
#include "TableConversion.h"
#include "locale/LocaleService.h"
#include "engine/Exceptions.h"
#include "export/DisplayName.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// The one table's target as given, as the file it is written to: "-" as it
// is; a folder's file under the table's name; else the name, with the
// layout's extension when it has none.
std::string TargetOfTable(const TOptions& options, const std::string& source, const std::string& target) {
    if (target == kStandardOutput) return target;
    if (IsFolderTarget(target)) return TargetInFolder(target, {source, BaseName(source)}, TargetExtension(options));
    return TargetWithExtension(options, target);
}

// The one table of `dorvek-cli SOURCE TARGET`, with its progress bar.
int ConvertOne(const TOptions& options, const TTableConverter& converter, TTableReporter& reporter,
               TRunManifest& manifest, TPasswordSession& session) {
    const std::string& source = options.Sources.front();
    const std::string file = TargetOfTable(options, source, options.Target);
    TTableOutcome outcome;
    bool salvaged = false;
    if (manifest.Finished(source, file, salvaged)) {
        outcome.Kind = TTableOutcome::Resumed;
        outcome.ResumedSalvaged = salvaged;
    } else {
        // Standard output: no progress bar.
        TConsoleGauge bar(DisplayName(source), ::isatty(STDERR_FILENO) == 1 && file != kStandardOutput);
        TConvertWay way;
        way.Gauge = &bar;
        way.Jobs = JobCount(options);
        // The one table holds what it needs of the password once it is open.
        way.AfterOpen = [&session] { session.DropPassword(); };
        outcome = converter.Convert(source, file, way);
        bar.Clear();
        manifest.Note(outcome);
    }
    if (!reporter.Report(outcome)) return kExitFailed;
    return reporter.Salvaged() ? kExitDamaged : kExitOk;
}

} // namespace

int RunConvert(const TOptions& options) {
    std::unique_ptr<TPasswordSession> session;
    std::unique_ptr<TRunManifest> manifest;
    try {
        session = std::make_unique<TPasswordSession>(options.PasswordFile);
        manifest = std::make_unique<TRunManifest>(options);
    } catch (const Exception& e) {
        std::fprintf(stderr, "dorvek-cli: %s\n", DisplayName(e.what()).c_str());
        return kExitFailed;
    }
    manifest->ReportUnreadable();
    const TLocaleService locale;
    const TTableConverter converter(options, *session, locale.Settings());
    TTableReporter reporter(options);
    // Several tables, or a folder, into the one target of a format that takes them so.
    const bool intoOne = options.OutDir.empty() && options.Format->OneTarget &&
                         (options.Sources.size() > 1 || IsFolder(options.Sources.front()));
    int status = intoOne                 ? ConvertIntoOneTarget(options, converter, reporter, locale.Settings())
                 : options.OutDir.empty() ? ConvertOne(options, converter, reporter, *manifest, *session)
                                          : ConvertIntoFolder(options, converter, reporter, *manifest);
    if (!intoOne) reporter.ReportCutTexts();
    if (!manifest->ReportWritten() && status != kExitFailed) status = kExitFailed;
    return status;
}

} // namespace dorvek::cli
