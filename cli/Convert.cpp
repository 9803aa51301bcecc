#include "Convert.h"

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
#include "export/ExportRun.h"
#include "export/SourceGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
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

// The system's error number behind a failure; 0 when it has none.
int SystemErrorOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EInOutError& e) {
        return e.ErrorCode;
    } catch (...) {
        return 0;
    }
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

// The layout of a run that a stop signal ends between two records.
class TStoppableLayout final : public TLineLayout {
public:
    TStoppableLayout(TLineLayout& layout, const TStopSignals& stop) : layout_(layout), stop_(stop) {}
    void Begin(const TDataSet& table) override { layout_.Begin(table); }
    void AppendPreamble(std::string& out) override { layout_.AppendPreamble(out); }
    bool AppendHeaderLine(std::string& line) override { return layout_.AppendHeaderLine(line); }
    void AppendRecordLine(std::string& line) override {
        stop_.Check();
        layout_.AppendRecordLine(line);
    }

private:
    TLineLayout& layout_;
    const TStopSignals& stop_;
};

// The gauge as the window's run leaves it, and the line cleared for what follows.
void ResetBar(TConsoleGauge& bar) {
    bar.SetProgress(0);
    bar.Clear();
}

class TConverter {
public:
    TConverter(TCliPasswordPrompt& passwords, const TOptions& options)
        : progress_(::isatty(STDERR_FILENO) == 1), passwords_(passwords), options_(options) {}

    // Called once each table is open, before its records are read.
    std::function<void()> AfterOpen;
    // What the tables' text is read in; 0: what each table records.
    int SourceCodePage = 0;
    // --salvage: damaged tables give what can still be read and say what was
    // lost; Salvaged counts the tables that lost something.
    bool Salvage = false;
    std::size_t Salvaged = 0;

    // Converts one table into file: a file name as TargetOfTable gives it, or
    // "-" for standard output. Says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& file) {
        // Names are shown with their control characters escaped, and so are the
        // messages of the engine and the system, which name them too.
        const std::string shownSource = DisplayName(source);
        TTable table;
        table.Options.SourceCodePage = SourceCodePage;
        ApplyOutputEncoding(options_, table.Options);
        SplitTablePath(source, table.DatabaseName, table.TableName);
        if (Salvage) table.Options.Damage = TDamage::Salvage;
        if (table.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", shownSource.c_str());
            return false;
        }
        // Creating the target anew would destroy the table while it is read.
        if (file != kStandardOutput)
            if (const TExportFailure refused = CheckTargetIsNotSource(table.DatabaseName, table.TableName, file);
                refused.Step != TExportFailure::None) {
                ShowFailure(DescribeExportFailure(refused, source));
                return false;
            }
        passwords_.Forget();
        try {
            table.Open();
        } catch (const std::exception& e) {
            try { table.Close(); } catch (...) {}
            ShowFailure(DescribeExportFailure({TExportFailure::TableNotOpened, {}, e.what()}, source));
            if (const std::string reason = SourceErrorText(e); !reason.empty())
                std::fprintf(stderr, "  %s\n", DisplayName(reason).c_str());
            if (!passwords_.Hint().empty()) std::fprintf(stderr, "  %s\n", passwords_.Hint().c_str());
            return false;
        }
        if (AfterOpen) AfterOpen();
        const std::unique_ptr<TLineLayout> layout = MakeLayout(options_, locale_.Settings());
        const bool done = file == kStandardOutput ? ToStandardOutput(table, *layout, source)
                                                  : ToFile(table, *layout, source, file);
        table.Close();
        if (done && Salvage) {
            // The report says what the header counted against what was found.
            if (PrintSalvageReport(shownSource, DisplayName(file), table.SalvageReport())) ++Salvaged;
        } else if (done && !table.CountWarning().empty()) {
            // Everything the blocks hold is written; say so when the header counted otherwise.
            std::fprintf(stderr, "dorvek-cli: Uyarı: %s\n", DisplayName(table.CountWarning()).c_str());
        }
        if (done)
            if (const std::string w = ReplacementWarning(*layout, shownSource); !w.empty())
                std::fprintf(stderr, "dorvek-cli: %s\n", w.c_str());
        return done;
    }

private:
    TLocaleService locale_;
    bool progress_;
    TCliPasswordPrompt& passwords_;
    const TOptions& options_; // the layout's


    // The file appears whole or not at all (see TAtomicTarget). Until it has
    // taken the target's place, a stop signal ends the run between two
    // records; the temporary file is removed, and the program ends with 128 plus the signal.
    bool ToFile(TTable& table, TLineLayout& layout, const std::string& source, const std::string& file) {
        TConsoleGauge bar(DisplayName(source), progress_);
        TAtomicTarget target(file);
        // Written in place there is nothing to take back: the signals keep their usual effect.
        std::optional<TStopSignals> stop;
        if (!target.InPlace()) stop.emplace();
        TTextWriter out;
        bool creating = false;
        try {
            table.First();
            bar.SetMaxValue(table.RecordCount());
            creating = true;
            {
                THeldSignals held;
                target.Open(out);
                if (stop) stop->Guard(target.TemporaryName());
            }
            creating = false;
            if (stop) {
                TStoppableLayout stoppable(layout, *stop);
                WriteTable(table, stoppable, out, bar);
                THeldSignals held;
                stop->Check();
                target.Commit(out);
                stop->Unguard();
            } else {
                WriteTable(table, layout, out, bar);
                target.Commit(out);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            target.Discard();
            if (stop) stop->Unguard();
            ResetBar(bar);
            if (stop && stop->Caught() != 0) {
                std::fprintf(stderr, "dorvek-cli: Dönüştürme durduruldu (SIG%s): %s -> %s\n",
                             ::sigabbrev_np(stop->Caught()), DisplayName(source).c_str(), DisplayName(file).c_str());
                ShowNothingWritten(file);
                stop->ExitAsStopped();
            }
            if (creating) {
                ShowFailure(DescribeExportFailure({TExportFailure::FileNotCreated, file, FailureMessage(error)}, source),
                            SystemErrorOf(error));
                return false;
            }
            ShowFailure(DescribeExportFailure(error, source, file), SystemErrorOf(error));
            if (!target.InPlace()) ShowNothingWritten(file);
            return false;
        }
        ResetBar(bar);
        // The file is whole; the program still ends as it was asked to.
        if (stop && stop->Caught() != 0) stop->ExitAsStopped();
        return true;
    }

    // No progress bar and no temporary file: the lines go out as they are
    // made. A reader that closed the pipe ends the run without a word, as it
    // ends other filters (with SIGPIPE at its default, the signal ends it first).
    bool ToStandardOutput(TTable& table, TLineLayout& layout, const std::string& source) {
        TConsoleGauge bar(DisplayName(source), false);
        TTextWriter out;
        try {
            table.First();
            bar.SetMaxValue(table.RecordCount());
            out.Attach(STDOUT_FILENO);
            WriteTable(table, layout, out, bar);
            out.Close();
            return true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const int systemError = SystemErrorOf(error);
            if (systemError != EPIPE) ShowFailure(DescribeExportFailure(error, source, "standart çıktı"), systemError);
            return false;
        }
    }
};

// Every table converted is 0, or 3 when one lost something to its damage.
int ExitStatus(const TConverter& converter, bool allConverted) {
    if (!allConverted) return kExitFailed;
    return converter.Salvaged ? kExitDamaged : kExitOk;
}

// Every table into the output folder. Two tables of the same name from
// different folders would meet in one file: the second is passed over.
int ConvertIntoFolder(TConverter& converter, const TOptions& options) {
    const TSourceList sources = ListTables(options.Sources, options.Recursive);
    const bool listed = ReportUnreadFolders(sources);
    const std::vector<TSourceTable>& tables = sources.Tables;
    std::size_t succeeded = 0;
    std::set<std::string> written;
    for (const TSourceTable& table : tables) {
        const std::string target = TargetInFolder(options.OutDir, table, TargetExtension(options));
        if (written.count(target)) {
            std::fprintf(stderr, "dorvek-cli: %s atlandı: %s bu çalıştırmada başka bir tablodan yazıldı\n",
                         DisplayName(table.Path).c_str(), DisplayName(target).c_str());
            continue;
        }
        if (converter.Convert(table.Path, target)) {
            ++succeeded;
            written.insert(target);
        }
    }
    std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", tables.size(), succeeded);
    return ExitStatus(converter, listed && succeeded == tables.size());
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
    TConverter converter(session->Prompt(), options);
    converter.SourceCodePage = options.CodePage;
    converter.Salvage = options.Salvage;
    if (options.OutDir.empty()) {
        // The one table holds what it needs of the password once it is open.
        converter.AfterOpen = [&session] { session->DropPassword(); };
        const std::string& source = options.Sources.front();
        return ExitStatus(converter, converter.Convert(source, TargetOfTable(options, source, options.Target)));
    }
    return ConvertIntoFolder(converter, options);
}

} // namespace dorvek::cli
