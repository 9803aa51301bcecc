#include "Convert.h"

#include "ConsoleGauge.h"
#include "ExitStatus.h"
#include "Password.h"
#include "Sources.h"
#include "app/locale/LocaleService.h"
#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/PasswordCheck.h"
#include "export/Cursor.h"
#include "export/ExportRun.h"
#include "export/SourceGuard.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace dorvek::cli {

namespace {

class TConverter {
public:
    explicit TConverter(TCliPasswordPrompt& passwords)
        : progress_(::isatty(STDERR_FILENO) == 1), passwords_(passwords) {}

    // Converts one table; says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& target) {
        TTable table;
        SplitTablePath(source, table.DatabaseName, table.TableName);
        if (table.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", source.c_str());
            return false;
        }
        // Creating the target anew would destroy the table while it is read.
        if (const TExportFailure refused = CheckTargetIsNotSource(table.DatabaseName, table.TableName, target);
            refused.Step != TExportFailure::None) {
            std::fprintf(stderr, "dorvek-cli: %s\n", DescribeExportFailure(refused, source).Headline.c_str());
            return false;
        }
        TConsoleGauge bar(source, progress_);
        TNoCursor screen;
        TExportFailure failure;
        passwords_.Forget();
        bool done = false;
        try {
            done = ExportTable(table, target, bar, screen, locale_.Settings(), &failure);
        } catch (const std::exception& e) {
            bar.Clear();
            std::fprintf(stderr, "dorvek-cli: Dönüştürme yarıda kaldı: %s -> %s\n  %s\n", source.c_str(),
                         TargetFileName(target).c_str(), e.what());
            return false;
        }
        bar.Clear();
        if (done) {
            // Everything the blocks hold is written; say so when the header counted otherwise.
            if (!table.CountWarning().empty())
                std::fprintf(stderr, "dorvek-cli: Uyarı: %s\n", table.CountWarning().c_str());
            return true;
        }
        switch (failure.Step) {
        case TExportFailure::TableNotOpened:
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  %s\n", source.c_str(),
                         failure.Message.c_str());
            if (!passwords_.Hint().empty()) std::fprintf(stderr, "  %s\n", passwords_.Hint().c_str());
            break;
        case TExportFailure::FileNotCreated:
            std::fprintf(stderr, "dorvek-cli: Yeni dosya oluşturulamadı: %s\n  %s\n", failure.FileName.c_str(),
                         failure.Message.c_str());
            break;
        case TExportFailure::TargetIsTable:
        case TExportFailure::TargetIsTableFile: // refused above
        case TExportFailure::None:
            std::fprintf(stderr, "dorvek-cli: Dönüştürülemedi: %s\n", source.c_str());
            break;
        }
        return false;
    }

private:
    TLocaleService locale_;
    bool progress_;
    TCliPasswordPrompt& passwords_;
};

// The engine runs for the whole command, so that its session holds the
// password of the password file for every table; the prompt asks on the
// terminal otherwise. Shut-down wipes the session's passwords.
class TPasswordSession {
public:
    explicit TPasswordSession(const std::string& passwordFile)
        : terminal_(StandardTerminal()), prompt_(!passwordFile.empty(), terminal_.get()) {
        EngineInitialise(kEngineInterfaceVersion, nullptr);
        if (!passwordFile.empty()) {
            std::string password = ReadPasswordFile(passwordFile);
            const EngineResult added = EngineAddPassword(password.c_str());
            crypto::Wipe(password.data(), password.size());
            if ((added & 0xFFFF) != 0) {
                EngineExit();
                throw Exception("Parola dosyasındaki parola kullanılamadı: " + passwordFile);
            }
        }
        SetSessionPasswordPrompt(std::ref(prompt_));
    }
    ~TPasswordSession() {
        SetSessionPasswordPrompt(nullptr);
        EngineExit();
    }
    TCliPasswordPrompt& Prompt() { return prompt_; }

private:
    std::unique_ptr<TTerminal> terminal_;
    TCliPasswordPrompt prompt_;
};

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
                         table.Path.c_str(), target.c_str());
            continue;
        }
        if (converter.Convert(table.Path, target)) {
            ++succeeded;
            written.insert(target);
        }
    }
    std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", tables.size(), succeeded);
    return succeeded == tables.size() ? kExitOk : kExitFailed;
}

} // namespace

int RunConvert(const TOptions& options) {
    std::unique_ptr<TPasswordSession> session;
    try {
        session = std::make_unique<TPasswordSession>(options.PasswordFile);
    } catch (const Exception& e) {
        std::fprintf(stderr, "dorvek-cli: %s\n", e.what());
        return kExitFailed;
    }
    TConverter converter(session->Prompt());
    if (options.OutDir.empty())
        return converter.Convert(options.Sources.front(), options.Target) ? kExitOk : kExitFailed;
    return ConvertIntoFolder(converter, options);
}

} // namespace dorvek::cli
