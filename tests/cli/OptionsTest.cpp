// dorvek-cli's arguments read in-process: what each accepted line asks for,
// and each refused line's own usage error.

#include "cli/Options.h"
#include "engine/OpenOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dorvek::cli::ParseArguments;
using dorvek::cli::TCommand;
using dorvek::cli::TOptions;

namespace {

using Args = std::vector<std::string>;

std::string Shown(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

} // namespace

TEST(CliOptions, EachRefusalHasItsOwnMessage) {
    struct Case {
        Args args;
        std::string error;
    };
    const std::string oneTable = "bir kaynak tablo ve bir hedef dosya gerekli.";
    const std::string unknownCodePage =
        " (--code-page auto ya da bir DOS ya da Windows kod sayfasının numarasını alır: 857, 1254, 1251 ...)";
    const Case cases[] = {
        // Operands.
        {{}, oneTable},
        {{"only-one.db"}, oneTable},
        {{"a.db", "b", "c"}, oneTable},
        {{"--", "a.db"}, oneTable},
        {{"--out-dir", "dir"}, "--out-dir ile en az bir tablo gerekli."},
        {{"--out-dir=dir", "--"}, "--out-dir ile en az bir tablo gerekli."},
        // A value that looks like an option is still the value.
        {{"--out-dir", "--verbose"}, "--out-dir ile en az bir tablo gerekli."},
        // Unknown options, also near misses of known ones.
        {{"--verbose", "a.db", "b"}, "bilinmeyen seçenek: --verbose"},
        {{"a.db", "b", "-x"}, "bilinmeyen seçenek: -x"},
        {{"--out-dirs", "d", "a.db"}, "bilinmeyen seçenek: --out-dirs"},
        {{"--OUT-DIR", "d", "a.db"}, "bilinmeyen seçenek: --OUT-DIR"},
        {{"--help=yes"}, "bilinmeyen seçenek: --help=yes"},
        {{"-h=1"}, "bilinmeyen seçenek: -h=1"},
        // A fault before --help is not hidden by it.
        {{"--verbose", "--help"}, "bilinmeyen seçenek: --verbose"},
        // Missing values: at the end, empty, or empty after "=".
        {{"--out-dir"}, "--out-dir için bir klasör gerekli."},
        {{"--out-dir", ""}, "--out-dir için bir klasör gerekli."},
        {{"--out-dir=", "a.db"}, "--out-dir için bir klasör gerekli."},
        {{"a.db", "b", "--password-file"}, "--password-file için bir dosya gerekli."},
        {{"--password-file=", "a.db", "b"}, "--password-file için bir dosya gerekli."},
        // Given twice, in either spelling; the second time counts before a missing value.
        {{"--out-dir", "d1", "--out-dir", "d2", "a.db"}, "--out-dir bir kez verilebilir."},
        {{"--out-dir=d1", "a.db", "--out-dir=d2"}, "--out-dir bir kez verilebilir."},
        {{"--out-dir", "d1", "a.db", "--out-dir"}, "--out-dir bir kez verilebilir."},
        {{"--password-file", "p", "--password-file=q", "a.db", "b"}, "--password-file bir kez verilebilir."},
        // The info command.
        {{"info"}, "info için en az bir tablo ya da klasör gerekli."},
        {{"info", "--json", "--"}, "info için en az bir tablo ya da klasör gerekli."},
        // Options of the conversion are not the description's, nor the other way round.
        {{"info", "--out-dir", "d", "a.db"}, "bilinmeyen seçenek: --out-dir"},
        {{"info", "--password-file", "p", "a.db"}, "bilinmeyen seçenek: --password-file"},
        {{"--json", "a.db", "b"}, "bilinmeyen seçenek: --json"},
        {{"info", "--json", "--json", "a.db"}, "--json bir kez verilebilir."},
        {{"info", "--json=yes", "a.db"}, "bilinmeyen seçenek: --json=yes"},
        {{"--recursive=1", "--out-dir", "d", "a.db"}, "bilinmeyen seçenek: --recursive=1"},
        // A code page is a number the engine reads text in.
        {{"--code-page", "a.db", "b", "c"}, "bilinmeyen kod sayfası: a.db" + unknownCodePage},
        {{"--code-page=0", "a.db", "b"}, "bilinmeyen kod sayfası: 0" + unknownCodePage},
        {{"--code-page=12345", "a.db", "b"}, "bilinmeyen kod sayfası: 12345" + unknownCodePage},
        {{"--code-page=1254x", "a.db", "b"}, "bilinmeyen kod sayfası: 1254x" + unknownCodePage},
        {{"--code-page=-1254", "a.db", "b"}, "bilinmeyen kod sayfası: -1254" + unknownCodePage},
        {{"--code-page=+857", "a.db", "b"}, "bilinmeyen kod sayfası: +857" + unknownCodePage},
        {{"--code-page= 857", "a.db", "b"}, "bilinmeyen kod sayfası:  857" + unknownCodePage},
        {{"--code-page=99999999999999999999", "a.db", "b"}, "bilinmeyen kod sayfası: 99999999999999999999" + unknownCodePage},
        {{"info", "--code-page", "cp1254", "a.db"}, "bilinmeyen kod sayfası: cp1254" + unknownCodePage},
        {{"--code-page=AUTO", "a.db", "b"}, "bilinmeyen kod sayfası: AUTO" + unknownCodePage},
        {{"--code-page=automatic", "a.db", "b"}, "bilinmeyen kod sayfası: automatic" + unknownCodePage},
        {{"a.db", "b", "--code-page"}, "--code-page için bir kod sayfası gerekli."},
        {{"--code-page=857", "--code-page=857", "a.db", "b"}, "--code-page bir kez verilebilir."},
        // Folders stand for many tables: they need an output folder.
        {{"--recursive", "a.db", "b"}, "--recursive yalnızca --out-dir ile kullanılır."},
        {{".", "b.csv"},
         "kaynak bir klasör: . (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin)."},
        {{"/", "b.csv"},
         "kaynak bir klasör: / (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin)."},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        EXPECT_FALSE(parsed.Options) << Shown(c.args);
        EXPECT_EQ(parsed.UsageError, c.error) << Shown(c.args);
    }
}

TEST(CliOptions, AcceptedArgumentsSayWhatToDo) {
    struct Case {
        Args args;
        Args sources;
        std::string target, outDir, passwordFile;
    };
    const Case cases[] = {
        {{"a.db", "b.csv"}, {"a.db"}, "b.csv", "", ""},
        // Options anywhere among the operands, in both spellings.
        {{"a.db", "--out-dir", "d", "b.db"}, {"a.db", "b.db"}, "", "d", ""},
        {{"--out-dir=d", "a.db"}, {"a.db"}, "", "d", ""},
        {{"a.db", "--password-file=p w", "b"}, {"a.db"}, "b", "", "p w"},
        {{"--password-file", "p", "--out-dir", "d", "x.db", "y.db", "z.db"},
         {"x.db", "y.db", "z.db"}, "", "d", "p"},
        // Only the first "=" ends the name.
        {{"--out-dir=a=b", "t.db"}, {"t.db"}, "", "a=b", ""},
        // After "--" everything is an operand; "-" alone always is one.
        {{"--", "--help", "-x"}, {"--help"}, "-x", "", ""},
        {{"-", "b"}, {"-"}, "b", "", ""},
        {{"a.db", "--", "--out-dir"}, {"a.db"}, "--out-dir", "", ""},
        // The value of an option may start with "-".
        {{"--out-dir", "-d", "a.db"}, {"a.db"}, "", "-d", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        ASSERT_TRUE(parsed.Options) << Shown(c.args) << ": " << parsed.UsageError;
        EXPECT_EQ(parsed.UsageError, "") << Shown(c.args);
        const TOptions& o = *parsed.Options;
        EXPECT_EQ(o.Command, TCommand::Convert) << Shown(c.args);
        EXPECT_EQ(o.Sources, c.sources) << Shown(c.args);
        EXPECT_EQ(o.Target, c.target) << Shown(c.args);
        EXPECT_EQ(o.OutDir, c.outDir) << Shown(c.args);
        EXPECT_EQ(o.PasswordFile, c.passwordFile) << Shown(c.args);
    }
}

// Help stops the reading: whatever follows, even a fault, is not looked at.
TEST(CliOptions, HelpWinsOverWhatFollows) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"a.db", "-h"}, Args{"--help", "--verbose"},
                             Args{"-h", "--out-dir"}, Args{"--out-dir", "d", "--help", "--out-dir", "e"}}) {
        const auto parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Options) << Shown(args) << ": " << parsed.UsageError;
        EXPECT_EQ(parsed.Options->Command, TCommand::Help) << Shown(args);
    }
}

TEST(CliOptions, SalvageIsAFlag) {
    EXPECT_FALSE(ParseArguments({"a.db", "b"}).Options->Salvage);
    for (const Args& args : {Args{"--salvage", "a.db", "b"}, Args{"a.db", "b", "--salvage"},
                             Args{"--out-dir", "d", "--salvage", "a.db", "c.db"}}) {
        const auto parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Options) << Shown(args) << ": " << parsed.UsageError;
        EXPECT_TRUE(parsed.Options->Salvage) << Shown(args);
    }
    EXPECT_EQ(ParseArguments({"--salvage", "a.db", "b", "--salvage"}).UsageError, "--salvage bir kez verilebilir.");
    EXPECT_EQ(ParseArguments({"--salvage=yes", "a.db", "b"}).UsageError, "bilinmeyen seçenek: --salvage=yes");
    // A flag takes no value: what follows is an operand.
    const auto parsed = ParseArguments({"--salvage", "a.db"});
    EXPECT_EQ(parsed.UsageError, "bir kaynak tablo ve bir hedef dosya gerekli.");
}

TEST(CliOptions, InfoFoldersAndCodePagesAccepted) {
    struct Case {
        Args args;
        TCommand command;
        Args sources;
        std::string target, outDir;
        bool recursive, json;
        int codePage;
    };
    const Case cases[] = {
        {{"info", "a.db"}, TCommand::Info, {"a.db"}, "", "", false, false, 0},
        {{"info", "--json", "a.db", "dir", "--recursive"}, TCommand::Info, {"a.db", "dir"}, "", "", true, true, 0},
        {{"info", "--code-page=1251", "a.db"}, TCommand::Info, {"a.db"}, "", "", false, false, 1251},
        // "info" names the command only as the first word; after "--" it is a table again.
        {{"info", "info"}, TCommand::Info, {"info"}, "", "", false, false, 0},
        {{"a.db", "info"}, TCommand::Convert, {"a.db"}, "info", "", false, false, 0},
        {{"--", "info", "t.csv"}, TCommand::Convert, {"info"}, "t.csv", "", false, false, 0},
        {{"./info", "t.csv"}, TCommand::Convert, {"./info"}, "t.csv", "", false, false, 0},
        {{"--code-page", "857", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false, 857},
        {{"--code-page=01254", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false, 1254},
        {{"--code-page", "auto", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false, dorvek::kCodePageAuto},
        {{"--format=csv", "--code-page=auto", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false,
         dorvek::kCodePageAuto},
        {{"info", "--code-page=auto", "a.db"}, TCommand::Info, {"a.db"}, "", "", false, false, dorvek::kCodePageAuto},
        {{"--out-dir", "d", "--recursive", ".", "a.db"}, TCommand::Convert, {".", "a.db"}, "", "d", true, false, 0},
        // A folder as the target of one table is the target file's business.
        {{"a.db", "."}, TCommand::Convert, {"a.db"}, ".", "", false, false, 0},
        {{"info", "-h", "--out-dir"}, TCommand::Help, {}, "", "", false, false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        ASSERT_TRUE(parsed.Options) << Shown(c.args) << ": " << parsed.UsageError;
        const TOptions& o = *parsed.Options;
        EXPECT_EQ(o.Command, c.command) << Shown(c.args);
        EXPECT_EQ(o.Sources, c.sources) << Shown(c.args);
        EXPECT_EQ(o.Target, c.target) << Shown(c.args);
        EXPECT_EQ(o.OutDir, c.outDir) << Shown(c.args);
        EXPECT_EQ(o.Recursive, c.recursive) << Shown(c.args);
        EXPECT_EQ(o.Json, c.json) << Shown(c.args);
        EXPECT_EQ(o.CodePage, c.codePage) << Shown(c.args);
    }
}

// The layout's options: each refusal names what is wrong. Operands are
// looked at first, then the options together.
TEST(CliOptions, LayoutOptionsRefused) {
    struct Case {
        Args args;
        std::string error;
    };
    const Case cases[] = {
        {{"--format", "tsv"}, "--format için padded, csv, sqlite, xlsx, sql ya da jsonl gerekli."},
        {{"--format", "CSV"}, "--format için padded, csv, sqlite, xlsx, sql ya da jsonl gerekli."},
        {{"--format="}, "--format için bir biçim gerekli."},
        {{"--format", "csv", "--format", "csv"}, "--format bir kez verilebilir."},
        {{"--format=csv"}, "bir kaynak tablo ve bir hedef dosya gerekli."},
        // Without --format csv; the first such option is named.
        {{"--bom"}, "--bom yalnızca --format csv ile kullanılabilir."},
        {{"--format", "padded", "--no-header", "--bom"}, "--no-header yalnızca --format csv ile kullanılabilir."},
        {{"--encoding", "UTF-8"}, "--encoding yalnızca --format csv ile kullanılabilir."},
        {{"--delimiter", ";"}, "--delimiter yalnızca --format csv ile kullanılabilir."},
        {{"--eol", "lf"}, "--eol yalnızca --format csv ile kullanılabilir."},
        {{"--null", "NULL"}, "--null yalnızca --format csv ile kullanılabilir."},
        {{"--binary", "base64"}, "--binary yalnızca --format csv, --format xlsx ya da --format jsonl ile kullanılabilir."},
        // Words an option does not take, in either layout.
        {{"--delimiter", "ab"}, "--delimiter için tek bir karakter ya da tab gerekli."},
        {{"--delimiter", "TAB"}, "--delimiter için tek bir karakter ya da tab gerekli."},
        // A letter beyond ASCII is more than one byte in the terminal's UTF-8.
        {{"--delimiter", "\xC5\x9F"}, "--delimiter için tek bir karakter ya da tab gerekli."},
        {{"--eol", "cr"}, "--eol için crlf ya da lf gerekli."},
        {{"--eol", "CRLF"}, "--eol için crlf ya da lf gerekli."},
        {{"--binary", "raw"}, "--binary için hex, base64 ya da omit gerekli."},
        {{"--encoding="}, "--encoding için bir kodlama gerekli."},
        {{"--null", ""}, "--null için bir metin gerekli."},
        // Options that do not fit together.
        {{"--format", "csv", "--encoding", "NO-SUCH"}, "bilinmeyen kodlama: NO-SUCH (iconv --list bilinen adları gösterir)."},
        {{"--format", "csv", "--encoding", "UTF-8//TRANSLIT"},
         "bilinmeyen kodlama: UTF-8//TRANSLIT (iconv --list bilinen adları gösterir)."},
        {{"--format", "csv", "--encoding", "UTF-16"},
         "UTF-16 kodlaması kullanılamaz: ayırıcı, tırnak ve rakamlar onda tek baytlık ASCII karakterleri değil."},
        {{"--format", "csv", "--encoding", "ISO-2022-JP"},
         "ISO-2022-JP kodlaması kullanılamaz: bir karakterin baytları öncekilere göre değişiyor (ISO-2022, UTF-7, HZ "
         "gibi kaydırma durumlu bir kodlama)."},
        {{"--format", "csv", "--encoding", "CP1254", "--bom"}, "--bom yalnızca UTF-8 kodlamasıyla kullanılabilir."},
        {{"--format", "csv", "--delimiter", "\""},
         "--delimiter çift tırnak, CR, LF ya da ASCII dışında bir karakter olamaz."},
        {{"--format", "csv", "--delimiter", "\n"},
         "--delimiter çift tırnak, CR, LF ya da ASCII dışında bir karakter olamaz."},
        {{"--format", "csv", "--delimiter", "\xFF"},
         "--delimiter çift tırnak, CR, LF ya da ASCII dışında bir karakter olamaz."},
        {{"--format", "csv", "--null", "a,b"},
         "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır."},
        {{"--format", "csv", "--delimiter", ";", "--null", "a;b"},
         "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır."},
        {{"--format", "csv", "--null", "\"\""},
         "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır."},
        {{"--format", "csv", "--null", "a\nb"},
         "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır."},
        // Katakana po (E3 83 9D) is 83 7C in code page 932: its second byte is "|".
        {{"--format", "csv", "--encoding", "CP932", "--delimiter", "|", "--null", "\xE3\x83\x9D"},
         "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır."},
        {{"--format", "csv", "--null", "\xFF"}, "--null metni geçerli bir UTF-8 metni değil."},
        // The euro sign is not in DOS Turkish.
        {{"--format", "csv", "--encoding", "IBM857", "--null", "\xE2\x82\xAC"},
         "--null metni IBM857 kodlamasında yazılamıyor."},
        // The formats of databases, workbooks and dumps.
        {{"--format", "sql"}, "--format sql için --dialect gerekli: postgresql, mysql ya da sqlite."},
        {{"--format", "sql", "--dialect", "oracle"}, "--dialect için postgresql, mysql ya da sqlite gerekli."},
        {{"--format", "sql", "--dialect", "mysql", "--drop", "--data-only"},
         "--drop ve --data-only birlikte verilemez: tanımsız bir dökümde silinecek tablo yok."},
        {{"--drop"}, "--drop yalnızca --format sql ile kullanılabilir."},
        {{"--format", "jsonl", "--dialect", "sqlite"}, "--dialect yalnızca --format sql ile kullanılabilir."},
        {{"--format", "csv", "--append"}, "--append yalnızca --format sqlite ile kullanılabilir."},
        {{"--format", "xlsx", "--delimiter", ";"}, "--delimiter yalnızca --format csv ile kullanılabilir."},
        {{"--format", "sqlite", "--decimal-comma"}, "--decimal-comma yalnızca --format csv ile kullanılabilir."},
        {{"--format", "sqlite", "--manifest", "m.jsonl"},
         "--manifest yalnızca --out-dir ile kullanılabilir: --format sqlite bütün tabloları tek bir hedefe yazar."},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        // Operands that fit, unless the case is about them.
        if (c.error.find("kaynak tablo") == std::string::npos) {
            args.push_back("a.db");
            args.push_back("b.csv");
        }
        const auto parsed = ParseArguments(args);
        EXPECT_FALSE(parsed.Options) << Shown(args);
        EXPECT_EQ(parsed.UsageError, c.error) << Shown(args);
    }
}

// The operands of the formats that put several tables into one target.
TEST(CliOptions, SeveralTablesIntoOneTarget) {
    const auto accepted = ParseArguments({"--format", "sqlite", "a.db", "b.db", "veri"});
    ASSERT_TRUE(accepted.Options) << accepted.UsageError;
    EXPECT_EQ(accepted.Options->Sources, (Args{"a.db", "b.db"}));
    EXPECT_EQ(accepted.Options->Target, "veri");
    EXPECT_TRUE(ParseArguments({"--format", "xlsx", "--recursive", "a.db", "w.xlsx"}).Options);
    EXPECT_TRUE(ParseArguments({"--format", "sql", "--dialect", "sqlite", "a.db", "b.db", "-"}).Options);
    const struct {
        Args args;
        std::string error;
    } refused[] = {
        {{"--format", "sqlite", "a.db"}, "en az bir kaynak tablo ya da klasör ve bir hedef dosya gerekli."},
        {{"--format", "csv", "a.db", "b.db", "c"}, "bir kaynak tablo ve bir hedef dosya gerekli."},
        {{"--format", "xlsx", "a.db", "-"}, "--format xlsx standart çıktıya yazamaz: bir dosya adı verin."},
        {{"--format", "sqlite", "a.db", "b.db", "-"}, "--format sqlite standart çıktıya yazamaz: bir dosya adı verin."},
        {{"--format", "sqlite", "--out-dir", "d", "a.db"},
         "--out-dir --format sqlite ile kullanılamaz: bütün tablolar tek bir hedef dosyaya yazılır."},
    };
    for (const auto& r : refused) EXPECT_EQ(ParseArguments(r.args).UsageError, r.error) << Shown(r.args);
}

TEST(CliOptions, LayoutOptionsAccepted) {
    struct Case {
        Args args;
        std::string format;
        dorvek::TCsvOptions csv;
    };
    auto csv = [](auto set) {
        dorvek::TCsvOptions o;
        set(o);
        return o;
    };
    const auto none = [](dorvek::TCsvOptions&) {};
    const Case cases[] = {
        {{}, "padded", csv(none)},
        {{"--format", "padded"}, "padded", csv(none)},
        {{"--format=csv"}, "csv", csv(none)},
        // Options of the csv layout may come before --format.
        {{"--bom", "--format", "csv"}, "csv", csv([](auto& o) { o.Bom = true; })},
        {{"--format", "csv", "--encoding", "utf8", "--bom"}, "csv", csv([](auto& o) {
             o.Encoding = "utf8";
             o.Bom = true;
         })},
        {{"--format", "csv", "--delimiter", "tab", "--eol=lf", "--no-header"}, "csv",
         csv([](auto& o) {
             o.Delimiter = '\t';
             o.Eol = "\n";
             o.Header = false;
         })},
        {{"--format", "csv", "--delimiter=;", "--null", "-", "--binary", "base64"}, "csv",
         csv([](auto& o) {
             o.Delimiter = ';';
             o.NullText = "-";
             o.Binary = dorvek::TBinaryText::Base64;
         })},
        // A comma in the null text is fine once the comma no longer delimits.
        {{"--format", "csv", "--delimiter", "|", "--null", "a,b", "--binary", "omit"}, "csv",
         csv([](auto& o) {
             o.Delimiter = '|';
             o.NullText = "a,b";
             o.Binary = dorvek::TBinaryText::Omit;
         })},
        // The null text goes into the output encoding: "ş" is C5 9F in UTF-8, 9F in DOS Turkish.
        {{"--format", "csv", "--null", "\xC5\x9F"}, "csv", csv([](auto& o) { o.NullText = "\xC5\x9F"; })},
        {{"--format", "csv", "--encoding", "IBM857", "--null", "bo\xC5\x9F"}, "csv", csv([](auto& o) {
             o.Encoding = "IBM857";
             o.NullText = "bo\x9F";
         })},
        {{"--format", "csv", "--encoding", "CP932", "--null", "\xE3\x83\x9D"}, "csv",
         csv([](auto& o) {
             o.Encoding = "CP932";
             o.NullText = "\x83\x7C";
         })},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        args.push_back("a.db");
        args.push_back("b.csv");
        const auto parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Options) << Shown(args) << ": " << parsed.UsageError;
        const TOptions& o = *parsed.Options;
        EXPECT_EQ(o.Format->Name, c.format) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Encoding, c.csv.Encoding) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Bom, c.csv.Bom) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Delimiter, c.csv.Delimiter) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Eol, c.csv.Eol) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Header, c.csv.Header) << Shown(args);
        EXPECT_EQ(o.Output.Csv.NullText, c.csv.NullText) << Shown(args);
        EXPECT_EQ(o.Output.Csv.Binary, c.csv.Binary) << Shown(args);
        EXPECT_EQ(o.Sources, Args{"a.db"}) << Shown(args);
        EXPECT_EQ(o.Target, "b.csv") << Shown(args);
    }
}

// How many tables at once, and the manifest a run writes or resumes.
TEST(CliOptions, JobsManifestAndResume) {
    EXPECT_EQ(ParseArguments({"--out-dir", "d", "a.db"}).Options->Jobs, 0u) << "the machine's cores";
    struct Accepted {
        Args args;
        unsigned jobs;
        std::string manifest, resume;
    };
    const Accepted accepted[] = {
        {{"--jobs", "1", "--out-dir", "d", "a.db"}, 1, "", ""},
        {{"--jobs=8", "--out-dir", "d", "a.db"}, 8, "", ""},
        {{"--jobs", "0016", "--out-dir", "d", "a.db"}, 16, "", ""},
        {{"--jobs", "1024", "a.db", "b"}, 1024, "", ""},
        {{"--manifest", "m.jsonl", "--out-dir", "d", "a.db"}, 0, "m.jsonl", ""},
        {{"--resume=m.jsonl", "--out-dir", "d", "a.db"}, 0, "", "m.jsonl"},
        // Naming the same file twice is no contradiction.
        {{"--resume", "m", "--manifest", "m", "--out-dir", "d", "a.db"}, 0, "m", "m"},
        {{"--manifest", "m", "a.db", "b"}, 0, "m", ""},
    };
    for (const Accepted& c : accepted) {
        const auto parsed = ParseArguments(c.args);
        ASSERT_TRUE(parsed.Options) << Shown(c.args) << ": " << parsed.UsageError;
        EXPECT_EQ(parsed.Options->Jobs, c.jobs) << Shown(c.args);
        EXPECT_EQ(parsed.Options->Manifest, c.manifest) << Shown(c.args);
        EXPECT_EQ(parsed.Options->Resume, c.resume) << Shown(c.args);
    }
    const std::string jobs = "--jobs için 1 ile 1024 arasında bir sayı gerekli.";
    const std::pair<Args, std::string> refused[] = {
        {{"--jobs", "0", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", "1025", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", "99999", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", "-2", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", "+2", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", "2x", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs", " 2", "--out-dir", "d", "a.db"}, jobs},
        {{"--jobs=", "--out-dir", "d", "a.db"}, "--jobs için bir sayı gerekli."},
        {{"--jobs=2", "--jobs=2", "--out-dir", "d", "a.db"}, "--jobs bir kez verilebilir."},
        {{"--out-dir", "d", "a.db", "--manifest"}, "--manifest için bir dosya gerekli."},
        {{"--resume=", "--out-dir", "d", "a.db"}, "--resume için bir dosya gerekli."},
        {{"--resume", "m", "--manifest", "n", "--out-dir", "d", "a.db"},
         "--resume kendi dosyasına ekler: --manifest ile başka bir dosya verilemez."},
        {{"info", "--jobs", "2", "a.db"}, "bilinmeyen seçenek: --jobs"},
        {{"info", "--manifest", "m", "a.db"}, "bilinmeyen seçenek: --manifest"},
    };
    for (const auto& [args, error] : refused) {
        const auto parsed = ParseArguments(args);
        EXPECT_FALSE(parsed.Options) << Shown(args);
        EXPECT_EQ(parsed.UsageError, error) << Shown(args);
    }
}
