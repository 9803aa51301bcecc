#include "Options.h"

#include <span>
#include <string_view>

namespace dorvek::cli {

namespace {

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
    "  --salvage         hasarlı bir tablonun okunabilen her kaydını yazar: bozuk\n"
    "                    blokları atlar, blok zinciri koparsa kalan blokları\n"
    "                    dosyadaki sırayla okur; her kaybı standart hataya yazar.\n"
    "  -h, --help        bu yardımı gösterir.\n"
    "\n"
    "Sayılar, tarihler ve saatler kullanıcının yerel ayarlarıyla yazılır (LC_ALL,\n"
    "LC_NUMERIC, LC_TIME, LANG); LC_ALL=C her makinede aynı çıktıyı verir.\n"
    "\n"
    "Örnekler:\n"
    "  dorvek-cli /veri/MUSTERI.DB musteri.csv\n"
    "  dorvek-cli --out-dir csv /veri/MUSTERI.DB /veri/STOK.DB\n"
    "\n"
    "Çıkış durumu: 0 başarılı, 1 bir tablo dönüştürülemedi ya da programın çıktısı\n"
    "yazılamadı, 2 hatalı kullanım, 3 --salvage ile hasarlı bir tablonun okunabilen\n"
    "kayıtları yazıldı.\n";

// One option. An option with a value takes it from the next argument
// ("--out-dir KLASÖR") or after "=" ("--out-dir=KLASÖR"); a flag is its name
// alone. Each may be given once, and a value is never empty.
struct TOptionRow {
    std::string_view Name;
    std::string_view Alias;      // a second spelling ("-h"), empty when none
    std::string_view ValueNoun;  // the value in "... için bir klasör gerekli."; empty for a flag
    // Puts the value (empty for a flag) into the options; the usage error's
    // text when the value is not one the option takes, empty otherwise.
    std::string (*Store)(TOptions& options, const std::string& value);
};

// An option whose value is kept as it is given.
template <std::string TOptions::*Field>
std::string StoreText(TOptions& options, const std::string& value) {
    options.*Field = value;
    return {};
}

// A flag: given, it is set.
template <bool TOptions::*Field>
std::string StoreFlag(TOptions& options, const std::string&) {
    options.*Field = true;
    return {};
}

std::string StoreHelp(TOptions& options, const std::string&) {
    options.Command = TCommand::Help;
    return {};
}

const TOptionRow kConvertOptions[] = {
    {"--help", "-h", "", StoreHelp},
    {"--out-dir", "", "klasör", StoreText<&TOptions::OutDir>},
    {"--password-file", "", "dosya", StoreText<&TOptions::PasswordFile>},
    {"--salvage", "", "", StoreFlag<&TOptions::Salvage>},
};

// The row that arg names, with the value written after "=" when there is one;
// nullptr when it names none.
const TOptionRow* FindOption(std::span<const TOptionRow> rows, const std::string& arg,
                             std::optional<std::string>& attached) {
    for (const TOptionRow& row : rows) {
        if (arg == row.Name || (!row.Alias.empty() && arg == row.Alias)) return &row;
        if (!row.ValueNoun.empty() && arg.size() > row.Name.size() && arg.starts_with(row.Name) &&
            arg[row.Name.size()] == '=') {
            attached = arg.substr(row.Name.size() + 1);
            return &row;
        }
    }
    return nullptr;
}

// What the convert command does with its operands: one source and its
// target, or with --out-dir one or more sources.
std::string TakeConvertOperands(TOptions& options, std::vector<std::string> operands) {
    if (options.OutDir.empty()) {
        if (operands.size() != 2) return "bir kaynak tablo ve bir hedef dosya gerekli.";
        options.Target = std::move(operands[1]);
        operands.pop_back();
    } else if (operands.empty()) {
        return "--out-dir ile en az bir tablo gerekli.";
    }
    options.Sources = std::move(operands);
    return {};
}

// How one command's arguments read: its options, and what it makes of the
// operands once every option is known (the usage error's text, or empty).
struct TCommandSyntax {
    std::span<const TOptionRow> Options;
    std::string (*Finish)(TOptions& options, std::vector<std::string> operands);
};

const TCommandSyntax kConvert = {kConvertOptions, TakeConvertOperands};

TParsedArguments Refused(std::string why) { return {std::nullopt, std::move(why)}; }

TParsedArguments Read(const TCommandSyntax& syntax, const std::vector<std::string>& args) {
    TOptions options;
    std::vector<std::string> operands;
    std::vector<bool> given(syntax.Options.size());
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" alone is an operand: the conventional name of standard input or output.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached;
        const TOptionRow* row = FindOption(syntax.Options, arg, attached);
        if (row == nullptr) return Refused("bilinmeyen seçenek: " + arg);
        const std::string name(row->Name);
        const auto index = static_cast<std::size_t>(row - syntax.Options.data());
        if (given[index]) return Refused(name + " bir kez verilebilir.");
        given[index] = true;
        std::string value;
        if (!row->ValueNoun.empty()) {
            if (attached)
                value = std::move(*attached);
            else if (i + 1 < args.size())
                value = args[++i];
            if (value.empty()) return Refused(name + " için bir " + std::string(row->ValueNoun) + " gerekli.");
        }
        if (std::string fault = row->Store(options, value); !fault.empty()) return Refused(std::move(fault));
        if (options.Command == TCommand::Help) return {std::move(options), {}};
    }
    if (std::string fault = syntax.Finish(options, std::move(operands)); !fault.empty())
        return Refused(std::move(fault));
    return {std::move(options), {}};
}

} // namespace

TParsedArguments ParseArguments(const std::vector<std::string>& args) { return Read(kConvert, args); }

const char* UsageText() { return kUsage; }

} // namespace dorvek::cli
