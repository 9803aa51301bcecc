// dorvek-cli: converts Paradox tables into the same comma-separated text files
// as the window, from a shell. Its own messages are Turkish, in UTF-8 for the
// terminal; messages of the engine and the file system are shown as they come.

#include "ConsoleGauge.h"
#include "app/locale/LocaleService.h"
#include "engine/Table.h"
#include "export/Cursor.h"
#include "export/ExportRun.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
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

class TConverter {
public:
    TConverter() : progress_(::isatty(STDERR_FILENO) == 1) {}

    // Converts one table; says why on standard error when it does not.
    bool Convert(const std::string& source, const std::string& target) {
        TTable table;
        SplitPath(source, table.DatabaseName, table.TableName);
        if (table.TableName.empty()) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  Dosya adı yok.\n", source.c_str());
            return false;
        }
        cli::TConsoleGauge bar(source, progress_);
        TNoCursor screen;
        TExportFailure failure;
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
        if (done) return true;
        switch (failure.Step) {
        case TExportFailure::TableNotOpened:
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  %s\n", source.c_str(),
                         failure.Message.c_str());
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
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string outDir;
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
        } else if (!optionsEnded && (a == "--out-dir" || a.rfind("--out-dir=", 0) == 0)) {
            if (!outDir.empty()) return UsageError("--out-dir bir kez verilebilir.");
            if (a == "--out-dir") {
                if (i + 1 >= args.size()) return UsageError("--out-dir için bir klasör gerekli.");
                outDir = args[++i];
            } else {
                outDir = a.substr(std::strlen("--out-dir="));
            }
            if (outDir.empty()) return UsageError("--out-dir için bir klasör gerekli.");
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return UsageError("bilinmeyen seçenek: " + a);
        } else {
            files.push_back(a);
        }
    }

    if (outDir.empty()) {
        if (files.size() != 2) return UsageError("bir kaynak tablo ve bir hedef dosya gerekli.");
        TConverter converter;
        return converter.Convert(files[0], files[1]) ? kExitOk : kExitFailed;
    }

    if (files.empty()) return UsageError("--out-dir ile en az bir tablo gerekli.");
    if (outDir.back() != '/') outDir += '/';
    TConverter converter;
    std::size_t succeeded = 0;
    for (const std::string& source : files) {
        if (converter.Convert(source, outDir + BaseName(source) + ".Csv")) ++succeeded;
    }
    std::printf("%zu tablodan %zu tanesi dönüştürüldü.\n", files.size(), succeeded);
    return succeeded == files.size() ? kExitOk : kExitFailed;
}
