#include "Options.h"

#include "Sources.h"
#include "engine/CodePage.h"
#include "engine/OpenOptions.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

namespace dorvek::cli {

namespace {

const char kUsage[] =
    "Kullanım:\n"
    "  dorvek-cli [SEÇENEK]... KAYNAK.DB HEDEF\n"
    "  dorvek-cli --out-dir KLASÖR [SEÇENEK]... TABLO.DB|KLASÖR...\n"
    "  dorvek-cli --format sqlite|xlsx|sql [SEÇENEK]... TABLO.DB|KLASÖR... HEDEF\n"
    "  dorvek-cli info [--json] TABLO.DB|KLASÖR...\n"
    "\n"
    "Paradox tablosunu (.DB) elektronik tablo programları için virgülle ayrılmış\n"
    "metin dosyasına dönüştürür: ilk satırda alan adları, sonra her kayıt için bir\n"
    "satır; her hücre, alanın görüntü genişliğine boşlukla doldurulur. Pencereli\n"
    "programın yazdığı bu dolgulu düzen varsayılandır. --format csv ise tablonun\n"
    "her alanını standart CSV (RFC 4180) olarak yazar: veri tabanları, pandas, R\n"
    "ve benzeri programlar için, her değer eksiksiz. --format sqlite bütün\n"
    "tabloları tek bir SQLite veritabanına, --format xlsx Excel çalışma kitabına\n"
    "(her tablo bir sayfa), --format sql bir veri tabanı sunucusuna yüklenecek SQL\n"
    "komutlarına, --format jsonl her kayıt için bir satırlık JSON nesnelerine\n"
    "yazar; sqlite, xlsx ve sql biçimlerinde birden çok kaynak tek bir HEDEF'e\n"
    "gider.\n"
    "\n"
    "  HEDEF             yazılacak dosya; uzantısı yoksa sonuna \".Csv\" eklenir\n"
    "                    (--format csv ile \".csv\", sqlite ile \".sqlite\", xlsx\n"
    "                    ile \".xlsx\", sql ile \".sql\", jsonl ile \".jsonl\"),\n"
    "                    eksik klasörler oluşturulur.\n"
    "                    Metin önce yanındaki gizli bir geçici dosyaya yazılır ve\n"
    "                    ancak tamamlanınca HEDEF'in yerini alır: yarıda kalan bir\n"
    "                    dönüştürme (hasarlı tablo, dolu disk, Ctrl-C) önceki\n"
    "                    dosyayı olduğu gibi bırakır. \"/\" ile biten ya da var\n"
    "                    olan bir klasörü adlandıran HEDEF, tabloyu o klasöre\n"
    "                    TABLOADI.Csv adıyla yazar; \"-\" standart çıktıya yazar.\n"
    "  --out-dir KLASÖR  her tabloyu KLASÖR/TABLOADI.Csv dosyasına (--format csv\n"
    "                    ile TABLOADI.csv) yazar; bir tablo dönüştürülemezse\n"
    "                    ötekilerle devam eder.\n"
    "  --password-file DOSYA\n"
    "                    parola ile korunan tabloların parolası DOSYA'nın ilk\n"
    "                    satırındadır; aynı parola her tabloya denenir. Bu\n"
    "                    seçenek yoksa ve standart girdi bir uçbirimse parola\n"
    "                    ekranda görünmeden sorulur. Parola komut satırında\n"
    "                    verilmez: orada başka kullanıcılar da görebilir.\n"
    "  --recursive       kaynak klasörlerin alt klasörlerindeki tabloları da\n"
    "                    alır; alt klasörler KLASÖR altında aynı adlarla kurulur.\n"
    "  --code-page N     tabloların metnini (alan adları, metin ve not alanları)\n"
    "                    başlıkta ne yazarsa yazsın N kod sayfasından okur: 857\n"
    "                    DOS Türkçe, 1254 Windows Türkçe, 1251 Windows Kiril ...\n"
    "  --code-page auto  kod sayfasını tablonun metninden bulur; emin olamazsa\n"
    "                    tablonun kendi kod sayfasını kullanır ve bunu söyler.\n"
    "  --format BİÇİM    padded (varsayılan): dolgulu düzen, yalnızca metin,\n"
    "                    sayı, tarih ve saat alanları, yerel ayarlarla;\n"
    "                    csv: her alan, gerekince çift tırnak içinde, UTF-8,\n"
    "                    her makinede aynı baytlar (sayılar 1.5, tarihler\n"
    "                    2018-01-31, saatler 13:05:00, mantıksal true/false);\n"
    "                    sqlite: tek bir SQLite veritabanı, her tablo türlü\n"
    "                    sütunlu ve anahtarlı bir SQL tablosu; xlsx: Excel\n"
    "                    çalışma kitabı, hücreler türleriyle, tarih ve saat\n"
    "                    biçimleri yerel ayarlardan, 32767 karakterden uzun bir\n"
    "                    metin kesilir ve bildirilir; sql: veri tabanına\n"
    "                    yüklenecek SQL komutları (--dialect ile); jsonl: her\n"
    "                    kayıt için bir satırda bir JSON nesnesi.\n"
    "  --salvage         hasarlı bir tablonun okunabilen her kaydını yazar: bozuk\n"
    "                    blokları atlar, blok zinciri koparsa kalan blokları\n"
    "                    dosyadaki sırayla okur; her kaybı standart hataya yazar.\n"
    "  --jobs N          aynı anda en çok N işçi çalıştırır (varsayılan: makinedeki\n"
    "                    çekirdek sayısı): büyük bir tablonun blokları N çekirdekte\n"
    "                    birlikte okunur ve yazılır, --out-dir ile en çok N tablo\n"
    "                    aynı anda dönüştürülür. --jobs 1 kayıtları ve tabloları\n"
    "                    tek tek işler. Çıktı her durumda bayt bayt aynıdır;\n"
    "                    iletiler tabloların sırasıyla yazılır. Birden çok tablo\n"
    "                    aynı anda dönüştürülürken parola sorulmaz: korunan\n"
    "                    tablolar için --password-file gerekir.\n"
    "  --manifest DOSYA  her tablo bitince DOSYA'ya bir JSON satırı ekler:\n"
    "                    kaynak, hedef, sonuç, kayıt sayıları, boylar, SHA-256,\n"
    "                    süre.\n"
    "  --resume DOSYA    DOSYA'da dönüştürüldüğü yazan ve o zamandan beri\n"
    "                    değişmemiş tabloları atlar; ötekileri dönüştürür ve\n"
    "                    DOSYA'ya ekler. Yarıda kalmış bir çalıştırmayı sürdürür.\n"
    "  -h, --help        bu yardımı gösterir.\n"
    "\n"
    "Yalnızca --format csv ile:\n"
    "  --encoding AD     çıktının karakter kümesi, iconv'un bildiği bir ad\n"
    "                    (UTF-8, CP1254, IBM857, ISO-8859-9 ...); varsayılan\n"
    "                    UTF-8. Kodlamada olmayan bir karakter \"?\" olur ve\n"
    "                    sayısı bir uyarıyla bildirilir.\n"
    "  --bom             UTF-8 metnin başına bayt sırası işaretini (EF BB BF)\n"
    "                    yazar.\n"
    "  --delimiter K     hücre ayırıcısı: tek bir karakter (; ya da |) ya da\n"
    "                    tab; varsayılan virgül.\n"
    "  --eol crlf|lf     satır sonu; varsayılan crlf (CR LF).\n"
    "  --no-header       alan adları satırını yazmaz.\n"
    "  --null METİN      boş değerlerin yerine METİN'i (tırnaksız) yazar;\n"
    "                    varsayılan boş hücre.\n"
    "  --binary hex|base64|omit\n"
    "                    BLOB, OLE ve grafik değerleri onaltılık (varsayılan),\n"
    "                    base64 ya da boş hücre olarak yazar; Bytes alanları\n"
    "                    her zaman onaltılıktır. --format xlsx ile de; --format\n"
    "                    jsonl ile varsayılan base64, omit o alanları yazmaz.\n"
    "  --decimal-comma   sayı, para ve BCD değerlerinde ondalık ayırıcı olarak\n"
    "                    virgül yazar (Türkçe ve çoğu Avrupa dilindeki elektronik\n"
    "                    tablolar için); ayırıcı virgül olamaz: --delimiter ';'\n"
    "                    ile birlikte verin.\n"
    "\n"
    "Yalnızca --format sqlite ile:\n"
    "  --append          tabloları var olan HEDEF veritabanına tek bir işlemde\n"
    "                    ekler; adı veritabanında zaten olan bir tablo varsa\n"
    "                    hiçbir şey yazılmaz. --out-dir bu biçimle kullanılamaz.\n"
    "\n"
    "Yalnızca --format sql ile:\n"
    "  --dialect postgresql|mysql|sqlite\n"
    "                    SQL'in yazılacağı veri tabanı; zorunlu. PostgreSQL\n"
    "                    satırları COPY ile, MySQL/MariaDB ve SQLite çok satırlı\n"
    "                    INSERT komutlarıyla alır; döküm tek bir işlemdir\n"
    "                    (BEGIN ... COMMIT).\n"
    "  --drop            her CREATE TABLE'dan önce DROP TABLE IF EXISTS yazar.\n"
    "  --data-only       tablo tanımlarını yazmaz, yalnızca satırları: satırlar\n"
    "                    var olan tablolara eklenir. --drop ile birlikte\n"
    "                    verilemez.\n"
    "\n"
    "Kaynaklar arasındaki bir KLASÖR, içindeki adı \".db\" ile biten bütün tablolar\n"
    "demektir, ad sırasıyla; .PX, .MB, .VAL gibi öteki dosyalar atlanır.\n"
    "\n"
    "info komutu tabloları dönüştürmeden tanıtır: düzeyi, blok boyu, kayıt sayısı,\n"
    "kod sayfası ve nereden geldiği, metinden algılanan kod sayfası, dil sürücüsü,\n"
    "parola koruması, anahtar alan sayısı ve her alanın adı, türü, boyu ve\n"
    "dönüştürülüp dönüştürülmediği. Parola sorulmaz. --recursive ve --code-page\n"
    "onunla da kullanılır.\n"
    "  --json            tanıtımı UTF-8 JSON olarak yazar: her tablo için bir\n"
    "                    nesne; birden çok tablo ya da bir klasör verildiğinde\n"
    "                    nesnelerin dizisi.\n"
    "\n"
    "Dolgulu düzende sayılar, tarihler ve saatler kullanıcının yerel ayarlarıyla\n"
    "yazılır (LC_ALL, LC_NUMERIC, LC_TIME, LANG); LC_ALL=C her makinede aynı\n"
    "çıktıyı verir. --format csv yerel ayarlara bakmaz; kod sayfasını kaydetmemiş\n"
    "bir tablonun metni her makinede DOS kod sayfası 437 ile okunur.\n"
    "\n"
    "Örnekler:\n"
    "  dorvek-cli /veri/MUSTERI.DB musteri.csv\n"
    "  dorvek-cli --out-dir csv /veri/MUSTERI.DB /veri/STOK.DB\n"
    "  dorvek-cli --format csv /veri/MUSTERI.DB musteri.csv\n"
    "  dorvek-cli --format csv --delimiter ';' --decimal-comma --bom --out-dir csv *.DB\n"
    "  dorvek-cli /veri/MUSTERI.DB - | less\n"
    "  dorvek-cli --out-dir csv --recursive /veri\n"
    "  dorvek-cli --out-dir csv --recursive --jobs 8 --manifest arsiv.jsonl /arsiv\n"
    "  dorvek-cli --out-dir csv --recursive --resume arsiv.jsonl /arsiv\n"
    "  dorvek-cli --code-page 1254 MUSTERI.DB musteri.csv\n"
    "  dorvek-cli --format sqlite --recursive /veri veri.sqlite\n"
    "  dorvek-cli --format xlsx /veri/MUSTERI.DB /veri/STOK.DB hepsi.xlsx\n"
    "  dorvek-cli --format sql --dialect postgresql /veri/MUSTERI.DB - | psql\n"
    "  dorvek-cli --format jsonl /veri/MUSTERI.DB musteri.jsonl\n"
    "  dorvek-cli info --json /veri\n"
    "\n"
    "Çıkış durumu: 0 başarılı, 1 bir tablo dönüştürülemedi (info: okunamadı), bir\n"
    "klasör okunamadı ya da tablo tutmuyor ya da programın çıktısı yazılamadı, 2\n"
    "hatalı kullanım, 3 --salvage ile hasarlı bir tablonun okunabilen kayıtları\n"
    "yazıldı. SIGINT, SIGTERM ya da SIGHUP ile durdurulan program, geçici\n"
    "dosyasını sildikten sonra 130, 143 ya da 129 ile biter.\n";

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

// A code page by its number, one the engine can read text in, or "auto".
std::string StoreCodePage(TOptions& options, const std::string& value) {
    if (value == "auto") {
        options.CodePage = kCodePageAuto;
        return {};
    }
    const bool digits = value.size() <= 5 && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const int number = digits ? std::stoi(value) : 0;
    if (!IsKnownCodePage(number))
        return "bilinmeyen kod sayfası: " + value +
               " (--code-page auto ya da bir DOS ya da Windows kod sayfasının numarasını alır: 857, 1254, 1251 ...)";
    options.CodePage = number;
    return {};
}

// The workers of a run: a whole number from 1 up.
std::string StoreJobs(TOptions& options, const std::string& value) {
    const bool digits = !value.empty() && value.size() <= 4 && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const int number = digits ? std::stoi(value) : 0;
    if (number < 1 || number > kMaxJobs) return "--jobs için 1 ile " + std::to_string(kMaxJobs) + " arasında bir sayı gerekli.";
    options.Jobs = static_cast<unsigned>(number);
    return {};
}

// "a", "a ya da b", "a, b ya da c".
std::string Alternatives(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " ya da " : ", ";
        text += words[i];
    }
    return text;
}

// The output format by its name.
std::string StoreFormat(TOptions& options, const std::string& value) {
    if (const TOutputFormat* format = FindOutputFormat(value)) {
        options.Format = format;
        return {};
    }
    std::vector<std::string> names;
    for (const TOutputFormat& format : OutputFormats()) names.emplace_back(format.Name);
    return "--format için " + Alternatives(names) + " gerekli.";
}

// Options of the csv layout: a text kept as it is given, a flag, one of the
// option's words (error: the usage error when the value is none of them).
template <std::string TCsvOptions::*Field>
std::string StoreCsvText(TOptions& options, const std::string& value) {
    options.Output.Csv.*Field = value;
    return {};
}

template <bool TCsvOptions::*Field, bool Value>
std::string StoreCsvFlag(TOptions& options, const std::string&) {
    options.Output.Csv.*Field = Value;
    return {};
}

template <typename T, T TCsvOptions::*Field, bool (*Parse)(std::string_view, T&), const char* Error>
std::string StoreCsvWord(TOptions& options, const std::string& value) {
    return Parse(value, options.Output.Csv.*Field) ? std::string() : std::string(Error);
}

// --binary: each format that takes it has a default of its own.
std::string StoreBinary(TOptions& options, const std::string& value) {
    TBinaryText binary;
    if (!ParseBinaryText(value, binary)) return "--binary için hex, base64 ya da omit gerekli.";
    options.Output.Binary = binary;
    return {};
}

// --dialect of the SQL dumps.
std::string StoreDialect(TOptions& options, const std::string& value) {
    if (!ParseSqlDialect(value, options.Output.Sql.Dialect))
        return "--dialect için postgresql, mysql ya da sqlite gerekli.";
    options.Output.DialectGiven = true;
    return {};
}

template <bool TSqlOptions::*Field>
std::string StoreSqlFlag(TOptions& options, const std::string&) {
    options.Output.Sql.*Field = true;
    return {};
}

std::string StoreAppend(TOptions& options, const std::string&) {
    options.Output.Append = true;
    return {};
}

constexpr char kDelimiterWords[] = "--delimiter için tek bir karakter ya da tab gerekli.";
constexpr char kEolWords[] = "--eol için crlf ya da lf gerekli.";

const TOptionRow kConvertOptions[] = {
    {"--help", "-h", "", StoreHelp},
    {"--out-dir", "", "klasör", StoreText<&TOptions::OutDir>},
    {"--password-file", "", "dosya", StoreText<&TOptions::PasswordFile>},
    // Which tables the sources stand for and how their text reads.
    {"--recursive", "", "", StoreFlag<&TOptions::Recursive>},
    {"--code-page", "", "kod sayfası", StoreCodePage},
    // The layout.
    {"--format", "", "biçim", StoreFormat},
    {"--encoding", "", "kodlama", StoreCsvText<&TCsvOptions::Encoding>},
    {"--bom", "", "", StoreCsvFlag<&TCsvOptions::Bom, true>},
    {"--delimiter", "", "karakter", StoreCsvWord<char, &TCsvOptions::Delimiter, ParseCsvDelimiter, kDelimiterWords>},
    {"--eol", "", "satır sonu", StoreCsvWord<std::string, &TCsvOptions::Eol, ParseCsvEol, kEolWords>},
    {"--no-header", "", "", StoreCsvFlag<&TCsvOptions::Header, false>},
    // In the terminal's UTF-8 until the output encoding is known.
    {"--null", "", "metin", StoreCsvText<&TCsvOptions::NullText>},
    {"--binary", "", "biçim", StoreBinary},
    {"--decimal-comma", "", "", StoreCsvFlag<&TCsvOptions::DecimalComma, true>},
    // The formats of databases.
    {"--dialect", "", "veri tabanı", StoreDialect},
    {"--drop", "", "", StoreSqlFlag<&TSqlOptions::Drop>},
    {"--data-only", "", "", StoreSqlFlag<&TSqlOptions::DataOnly>},
    {"--append", "", "", StoreAppend},
    // Damaged tables.
    {"--salvage", "", "", StoreFlag<&TOptions::Salvage>},
    // Runs over many tables.
    {"--jobs", "", "sayı", StoreJobs},
    {"--manifest", "", "dosya", StoreText<&TOptions::Manifest>},
    {"--resume", "", "dosya", StoreText<&TOptions::Resume>},
};

const TOptionRow kInfoOptions[] = {
    {"--help", "-h", "", StoreHelp},
    {"--json", "", "", StoreFlag<&TOptions::Json>},
    {"--recursive", "", "", StoreFlag<&TOptions::Recursive>},
    {"--code-page", "", "kod sayfası", StoreCodePage},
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
    const TOutputFormat& format = *options.Format;
    if (options.OutDir.empty()) {
        // A format that puts several tables into one target takes them all,
        // folders among them, and the target last.
        if (format.OneTarget) {
            if (operands.size() < 2) return "en az bir kaynak tablo ya da klasör ve bir hedef dosya gerekli.";
        } else {
            if (operands.size() != 2) return "bir kaynak tablo ve bir hedef dosya gerekli.";
            if (options.Recursive) return "--recursive yalnızca --out-dir ile kullanılır.";
            if (IsFolder(operands[0]))
                return "kaynak bir klasör: " + operands[0] +
                       " (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin).";
        }
        options.Target = std::move(operands.back());
        operands.pop_back();
        if (options.Target == "-" && !format.Streams)
            return "--format " + std::string(format.Name) + " standart çıktıya yazamaz: bir dosya adı verin.";
    } else if (format.OnlyOneTarget) {
        return "--out-dir --format " + std::string(format.Name) +
               " ile kullanılamaz: bütün tablolar tek bir hedef dosyaya yazılır.";
    } else if (operands.empty()) {
        return "--out-dir ile en az bir tablo gerekli.";
    }
    options.Sources = std::move(operands);
    return {};
}

std::string TakeInfoOperands(TOptions& options, std::vector<std::string> operands) {
    if (operands.empty()) return "info için en az bir tablo ya da klasör gerekli.";
    options.Sources = std::move(operands);
    return {};
}

// The formats that take an option of their own.
std::vector<std::string> FormatsTaking(std::string_view option) {
    std::vector<std::string> names;
    for (const TOutputFormat& format : OutputFormats())
        for (std::string_view name : format.Options)
            if (name == option) names.push_back("--format " + std::string(format.Name));
    return names;
}

// The format's options once all are known: an option of other formats is
// refused, the format's own must fit together.
std::string TakeFormatOptions(TOptions& options) {
    const TOutputFormat& format = *options.Format;
    for (const std::string& name : options.Given) {
        const std::vector<std::string> takers = FormatsTaking(name);
        if (!takers.empty() &&
            std::find(format.Options.begin(), format.Options.end(), name) == format.Options.end())
            return name + " yalnızca " + Alternatives(takers) + " ile kullanılabilir.";
    }
    return format.Ready(options.Output);
}

std::string TakeConvertArguments(TOptions& options, std::vector<std::string> operands) {
    if (std::string fault = TakeConvertOperands(options, std::move(operands)); !fault.empty()) return fault;
    // A manifest has a line per table and target.
    if (options.Format->OneTarget && options.OutDir.empty() && (!options.Manifest.empty() || !options.Resume.empty()))
        return std::string(!options.Manifest.empty() ? "--manifest" : "--resume") +
               " yalnızca --out-dir ile kullanılabilir: --format " + std::string(options.Format->Name) +
               " bütün tabloları tek bir hedefe yazar.";
    // A resumed run appends to the manifest it resumes.
    if (!options.Resume.empty() && !options.Manifest.empty() && options.Manifest != options.Resume)
        return "--resume kendi dosyasına ekler: --manifest ile başka bir dosya verilemez.";
    return TakeFormatOptions(options);
}

// How one command's arguments read: its options, and what it makes of the
// operands once every option is known (the usage error's text, or empty).
struct TCommandSyntax {
    TCommand Command;
    std::span<const TOptionRow> Options;
    std::string (*Finish)(TOptions& options, std::vector<std::string> operands);
};

const TCommandSyntax kConvert = {TCommand::Convert, kConvertOptions, TakeConvertArguments};
const TCommandSyntax kInfo = {TCommand::Info, kInfoOptions, TakeInfoOperands};

TParsedArguments Refused(std::string why) { return {std::nullopt, std::move(why)}; }

TParsedArguments Read(const TCommandSyntax& syntax, const std::vector<std::string>& args) {
    TOptions options;
    options.Command = syntax.Command;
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
        options.Given.push_back(name);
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

TParsedArguments ParseArguments(const std::vector<std::string>& args) {
    if (!args.empty() && args.front() == "info") return Read(kInfo, {args.begin() + 1, args.end()});
    return Read(kConvert, args);
}

const char* UsageText() { return kUsage; }

std::vector<std::string> OptionNames(TCommand command) {
    std::vector<std::string> names;
    const std::span<const TOptionRow> rows = command == TCommand::Info ? std::span<const TOptionRow>(kInfoOptions)
                                                                       : std::span<const TOptionRow>(kConvertOptions);
    for (const TOptionRow& row : rows) {
        names.emplace_back(row.Name);
        if (!row.Alias.empty()) names.emplace_back(row.Alias);
    }
    return names;
}

} // namespace dorvek::cli
