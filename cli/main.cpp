// dorvek-cli: converts Paradox tables into the same comma-separated text files
// as the window, from a shell. Its own messages are Turkish, in UTF-8 for the
// terminal; messages of the engine and the file system are shown as they come.

#include "ConsoleGauge.h"
#include "Password.h"
#include "app/locale/LocaleService.h"
#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/PasswordCheck.h"
#include "export/Cursor.h"
#include "export/ExportRun.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace dorvek;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Kullanım:\n"
    "  dorvek-cli KAYNAK.DB HEDEF\n"
    "  dorvek-cli --out-dir KLASÖR TABLO.DB...\n"
    "\n"
    "Paradox tablosunu (.DB) elektronik tablo programları için virgülle ayrılmış\n"
    "metin dosyasına dönüştürür: ilk satırda alan adları, sonra her kayıt için bir\n"
    "satır; her hücre, alanın görüntü genişliğine boşlukla doldurulur.\n"
    "\n"
    "  HEDEF             yazılacak dosya; uzantısı yoksa sonuna \".Csv\" eklenir.\n"
    "                    Aynı adlı bir dosya varsa yerine yenisi yazılır, eksik\n"
    "                    klasörler oluşturulur.\n"
    "  --out-dir KLASÖR  her tabloyu KLASÖR/TABLOADI.Csv dosyasına yazar; bir\n"
    "                    tablo dönüştürülemezse ötekilerle devam eder.\n"
    "  --password-file DOSYA\n"
    "                    parola ile korunan tabloların parolası DOSYA'nın ilk\n"
    "                    satırındadır; aynı parola her tabloya denenir. Bu\n"
    "                    seçenek yoksa ve standart girdi bir uçbirimse parola\n"
    "                    ekranda görünmeden sorulur. Parola komut satırında\n"
    "                    verilmez: orada başka kullanıcılar da görebilir.\n"
    "  -h, --help        bu yardımı gösterir.\n"
    "\n"
    "Sayılar, tarihler ve saatler kullanıcının yerel ayarlarıyla yazılır (LC_ALL,\n"
    "LC_NUMERIC, LC_TIME, LANG); LC_ALL=C her makinede aynı çıktıyı verir.\n"
    "\n"
    "Örnekler:\n"
    "  dorvek-cli /veri/MUSTERI.DB musteri.csv\n"
    "  dorvek-cli --out-dir csv /veri/MUSTERI.DB /veri/STOK.DB\n"
    "\n"
    "Çıkış durumu: 0 başarılı, 1 bir tablo dönüştürülemedi, 2 hatalı kullanım.\n";

int UsageError(const std::string& what) {
    std::fprintf(stderr, "dorvek-cli: %s\nYardım için: dorvek-cli --help\n", what.c_str());
    return kExitUsage;
}

// "dir/NAME.DB" -> "dir/", "NAME.DB"; a bare name is looked up in the current directory.
void SplitPath(const std::string& path, std::string& directory, std::string& name) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory = "./";
        name = path;
    } else {
        directory = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

// The table's file name without its extension.
std::string BaseName(const std::string& path) {
    std::string directory, name;
    SplitPath(path, directory, name);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

class TConverter {
public:
    explicit TConverter(cli::TCliPasswordPrompt& passwords)
        : progress_(::isatty(STDERR_FILENO) == 1), passwords_(passwords) {}

    // Converts one table; says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& target) {
        TTable table;
        SplitPath(source, table.DatabaseName, table.TableName);
        if (table.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", source.c_str());
            return false;
        }
        // Creating the target anew would empty the table while it is read.
        if (SameFile(source, TargetFileName(target))) {
            std::fprintf(stderr, "dorvek-cli: Hedef dosya kaynak tablonun kendisi: %s\n", target.c_str());
            return false;
        }
        cli::TConsoleGauge bar(source, progress_);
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
        case TExportFailure::None:
            std::fprintf(stderr, "dorvek-cli: Dönüştürülemedi: %s\n", source.c_str());
            break;
        }
        return false;
    }

private:
    TLocaleService locale_;
    bool progress_;
    cli::TCliPasswordPrompt& passwords_;
};

// The engine runs for the whole command, so that its session holds the
// password of the password file for every table; the prompt asks on the
// terminal otherwise. Shut-down wipes the session's passwords.
class TPasswordSession {
public:
    TPasswordSession(const std::string& passwordFile)
        : terminal_(cli::StandardTerminal()), prompt_(!passwordFile.empty(), terminal_.get()) {
        EngineInitialise(kEngineInterfaceVersion, nullptr);
        if (!passwordFile.empty()) {
            std::string password = cli::ReadPasswordFile(passwordFile);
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
    cli::TCliPasswordPrompt& Prompt() { return prompt_; }

private:
    std::unique_ptr<cli::TTerminal> terminal_;
    cli::TCliPasswordPrompt prompt_;
};

// "--name VALUE" or "--name=VALUE".
bool IsOption(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// Takes the option's value into value; false when it was given before or is
// missing (value is then left as it was, so that the fault can be told).
bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     std::string& value) {
    if (!value.empty()) return false;
    if (args[i] == name) {
        if (i + 1 >= args.size()) return false;
        value = args[++i];
    } else {
        value = args[i].substr(name.size() + 1);
    }
    return !value.empty();
}

std::string UsageFault(const std::string& value, const std::string& name, const std::string& what) {
    return value.empty() ? name + " için bir " + what + " gerekli." : name + " bir kez verilebilir.";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string outDir;
    std::string passwordFile;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && (a == "-h" || a == "--help")) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(a, "--out-dir")) {
            if (!TakeOptionValue(args, i, "--out-dir", outDir)) return UsageError(UsageFault(outDir, "--out-dir", "klasör"));
        } else if (!optionsEnded && IsOption(a, "--password-file")) {
            if (!TakeOptionValue(args, i, "--password-file", passwordFile))
                return UsageError(UsageFault(passwordFile, "--password-file", "dosya"));
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("bilinmeyen seçenek: " + a);
        } else {
            files.push_back(a);
        }
    }

    if (outDir.empty() && files.size() != 2) return UsageError("bir kaynak tablo ve bir hedef dosya gerekli.");
    if (!outDir.empty() && files.empty()) return UsageError("--out-dir ile en az bir tablo gerekli.");
    std::unique_ptr<TPasswordSession> session;
    try {
        session = std::make_unique<TPasswordSession>(passwordFile);
    } catch (const Exception& e) {
        std::fprintf(stderr, "dorvek-cli: %s\n", e.what());
        return kExitFailed;
    }

    if (outDir.empty()) {
        TConverter converter(session->Prompt());
        return converter.Convert(files[0], files[1]) ? kExitOk : kExitFailed;
    }

    if (outDir.back() != '/') outDir += '/';
    TConverter converter(session->Prompt());
    std::size_t succeeded = 0;
    std::set<std::string> written;
    for (const std::string& source : files) {
        const std::string target = outDir + BaseName(source) + ".Csv";
        // Two tables of the same name from different folders: the second would
        // replace the file of the first.
        if (written.count(target)) {
            std::fprintf(stderr, "dorvek-cli: %s atlandı: %s bu çalıştırmada başka bir tablodan yazıldı\n",
                         source.c_str(), target.c_str());
            continue;
        }
        if (converter.Convert(source, target)) {
            ++succeeded;
            written.insert(target);
        }
    }
    std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", files.size(), succeeded);
    return succeeded == files.size() ? kExitOk : kExitFailed;
}
