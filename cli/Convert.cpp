#include "Convert.h"

#include "ConsoleGauge.h"
#include "ExitStatus.h"
#include "Password.h"
#include "SalvageReport.h"
#include "Sources.h"
#include "app/locale/LocaleService.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/Cursor.h"
#include "export/DisplayName.h"
#include "export/ExportRun.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvek::cli {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

class TConverter {
public:
    explicit TConverter(TCliPasswordPrompt& passwords)
        : progress_(::isatty(STDERR_FILENO) == 1), passwords_(passwords) {}

    // Called once each table is open, before its records are read.
    std::function<void()> AfterOpen;
    // --salvage: damaged tables give what can still be read and say what was
    // lost; Salvaged counts the tables that lost something.
    bool Salvage = false;
    std::size_t Salvaged = 0;

    // Converts one table; says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& target) {
        // Names are shown with their control characters escaped, and so are the
        // messages of the engine and the system, which name them too.
        const std::string shownSource = DisplayName(source);
        TTable table;
        SplitTablePath(source, table.DatabaseName, table.TableName);
        if (Salvage) table.Options.Damage = TDamage::Salvage;
        if (table.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", shownSource.c_str());
            return false;
        }
        // Creating the target anew would empty the table while it is read.
        if (SameFile(source, TargetFileName(target))) {
            std::fprintf(stderr, "dorvek-cli: Hedef dosya kaynak tablonun kendisi: %s\n", DisplayName(target).c_str());
            return false;
        }
        passwords_.Forget();
        try {
            table.Open();
        } catch (const std::exception& e) {
            try { table.Close(); } catch (...) {}
            NotOpened(shownSource, e.what());
            return false;
        }
        if (AfterOpen) AfterOpen();
        TConsoleGauge bar(shownSource, progress_);
        TNoCursor screen;
        TExportFailure failure;
        bool done = false;
        try {
            done = ExportTable(table, target, bar, screen, locale_.Settings(), &failure);
        } catch (const std::exception& e) {
            bar.Clear();
            std::fprintf(stderr, "dorvek-cli: Dönüştürme yarıda kaldı: %s -> %s\n  %s\n", shownSource.c_str(),
                         DisplayName(TargetFileName(target)).c_str(), DisplayName(e.what()).c_str());
            return false;
        }
        bar.Clear();
        if (done && Salvage) {
            if (PrintSalvageReport(shownSource, DisplayName(TargetFileName(target)), table.SalvageReport()))
                ++Salvaged;
            return true;
        }
        if (done) {
            // Everything the blocks hold is written; say so when the header counted otherwise.
            if (!table.CountWarning().empty())
                std::fprintf(stderr, "dorvek-cli: Uyarı: %s\n", DisplayName(table.CountWarning()).c_str());
            return true;
        }
        switch (failure.Step) {
        case TExportFailure::TableNotOpened:
            NotOpened(shownSource, failure.Message);
            break;
        case TExportFailure::FileNotCreated:
            std::fprintf(stderr, "dorvek-cli: Yeni dosya oluşturulamadı: %s\n  %s\n",
                         DisplayName(failure.FileName).c_str(), DisplayName(failure.Message).c_str());
            break;
        case TExportFailure::None:
            std::fprintf(stderr, "dorvek-cli: Dönüştürülemedi: %s\n", shownSource.c_str());
            break;
        }
        return false;
    }

private:
    TLocaleService locale_;
    bool progress_;
    TCliPasswordPrompt& passwords_;

    void NotOpened(const std::string& shownSource, const std::string& message) {
        std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  %s\n", shownSource.c_str(),
                     DisplayName(message).c_str());
        if (!passwords_.Hint().empty()) std::fprintf(stderr, "  %s\n", passwords_.Hint().c_str());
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
    const std::vector<TSourceTable> tables = ListTables(options.Sources);
    std::size_t succeeded = 0;
    std::set<std::string> written;
    for (const TSourceTable& table : tables) {
        const std::string target = TargetInFolder(options.OutDir, table);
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
    return ExitStatus(converter, succeeded == tables.size());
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
    TConverter converter(session->Prompt());
    converter.Salvage = options.Salvage;
    if (options.OutDir.empty()) {
        // The one table holds what it needs of the password once it is open.
        converter.AfterOpen = [&session] { session->DropPassword(); };
        return ExitStatus(converter, converter.Convert(options.Sources.front(), options.Target));
    }
    return ConvertIntoFolder(converter, options);
}

} // namespace dorvek::cli
