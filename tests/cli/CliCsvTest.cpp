// dorvek-cli --format csv end to end, as a process: the real fixture tables
// and tables written by the test writer, every option of the layout, the
// encodings, the same bytes under every locale, and the options refused with
// the padded layout. Expected bytes are worked out by hand from the csv rules
// and the stored values.

#include "CliProcess.h"
#include "LargeTable.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;
using Args = std::vector<std::string>;

std::string Fixture(const std::string& name) { return DORVEK_FIXTURES "/" + name; }

// The fixture tables, encrypted.db among them.
std::vector<std::string> FixtureTables() {
    std::vector<std::string> tables;
    for (auto& entry : fs::directory_iterator(DORVEK_FIXTURES)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".db" || ext == ".DB") tables.push_back(entry.path().filename().string());
    }
    return tables;
}

std::string Shown(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

class CliCsv : public TTempDirTest {
protected:
    CliCsv() : TTempDirTest("dorvek-clicsv-") {}

    using Result = TCliResult;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    Result Run(Args args, const std::string& locale = "C", const Args& more = {}) {
        return RunCli(DORVEK_CLI, std::move(args), dir_, locale, {}, more);
    }

    // Converts source with the options given (--format csv is added) into a
    // fresh file and returns its bytes; the run must succeed.
    std::string Csv(const std::string& source, Args options = {}, const std::string& expectedErr = "") {
        const std::string target = Path("out-" + std::to_string(++runs_) + ".csv");
        Args args = {"--format", "csv"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(source);
        args.push_back(target);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << Shown(args) << ": " << r.err;
        EXPECT_EQ(r.err, expectedErr) << Shown(args);
        EXPECT_EQ(r.out, "") << Shown(args);
        return ReadFile(target);
    }

    // Alpha values that must be quoted, beside ones that must not, and a short.
    std::string WriteQuotingTable() {
        const std::string path = Path("quoting.db");
        ParadoxWriter w(path, Level::V7);
        w.AddField('A', 20, "Ad, Soyad");
        w.AddField('S', "Num");
        w.AddRecord({"a,b", 1});
        w.AddRecord({"say \"hi\"", -40});
        w.AddRecord({"line1\r\nline2", nullptr});
        w.AddRecord({" lead", 0});
        w.AddRecord({"trail ", 32767});
        w.AddRecord({"in side", -32767});
        w.AddRecord({"x\ny", 2});
        w.AddRecord({"x\ry", 3});
        w.AddRecord({"a\tb", 4});
        w.AddRecord({nullptr, nullptr});
        w.Finish();
        return path;
    }

    // A delimiter-sensitive text, a short and a Bytes field; the last record
    // blank but for the short.
    std::string WriteOptionsTable() {
        const std::string path = Path("options.db");
        ParadoxWriter w(path, Level::V7);
        w.AddField('A', 12, "Name");
        w.AddField('S', "Qty");
        w.AddField('Y', 3, "Raw");
        w.AddRecord({"a;b", 7, Value::Raw(std::string("\x01\xAB\x00", 3))});
        w.AddRecord({"x,y", nullptr, Value::Raw(std::string("\xFF\x00\x10", 3))});
        w.AddRecord({nullptr, -1, nullptr});
        w.Finish();
        return path;
    }

    // Turkish text in Windows code page 1254: the name "Şehir" (DE 65 68 69 72),
    // "İstanbul" (DD ...), the euro sign (80), "ığüşöç" (FD F0 FC FE F6 E7).
    std::string WriteTurkishTable() {
        const std::string path = Path("turkish.db");
        ParadoxWriter w(path, Level::V7, 2, 1254);
        w.AddField('A', 10, "\xDE" "ehir");
        w.AddField('A', 10, "Fiyat");
        w.AddRecord({"\xDD" "stanbul", "5 \x80"});
        w.AddRecord({"\xFD\xF0\xFC\xFE\xF6\xE7", nullptr});
        w.Finish();
        return path;
    }

private:
    int runs_ = 0;
};

const std::string kOptionsCsv = "Name,Qty,Raw\r\n"
                                "a;b,7,01ab00\r\n"
                                "\"x,y\",,ff0010\r\n"
                                ",-1,\r\n";

} // namespace

// Values the fixtures' notes give, in the forms of the csv rules.
TEST_F(CliCsv, FixtureTablesByHand) {
    struct Case {
        const char* table;
        std::string expected;
    };
    // bcd.db's C field has 32 decimals; its digits stop at the first nibble
    // above 9: 0x12 0x29 0x99 ... 0x98 0x0B and 0x99 0x99 0x00 ... 0x11 0x8A.
    const std::string c1 = "0.122" + std::string(14, '9') + "80" + std::string(13, '0');
    const std::string c3 = "0.9999" + std::string(12, '0') + "118" + std::string(13, '0');
    const Case cases[] = {
        {"logical.db", "BOOL\r\ntrue\r\nfalse\r\ntrue\r\ntrue\r\n"},
        // A (2 decimals), B (none, blank in the third record), C.
        {"bcd.db", "A,B,C\r\n1.23,1," + c1 + "\r\n-1.23,-1,-" + c1 + "\r\n0.00,," + c3 + "\r\n"},
        // A blank date in the fourth record, a blank time in the fifth.
        {"date7.db", "DATE,TIME\r\n2018-01-01,10:00:00\r\n2018-02-01,10:30:00\r\n2018-01-02,09:25:25\r\n"
                     ",10:00:00\r\n2018-01-01,\r\n"},
        {"date35.db", "DATE\r\n2018-01-01\r\n2018-02-01\r\n2018-01-02\r\n"},
        {"long.db", "Id,LONG\r\n1,1\r\n2,2\r\n3,\r\n"},
        // One field, blank in the first record: the line is two quotes.
        {"timestamp.db", "Timestamp\r\n\"\"\r\n2020-02-01 01:00:01\r\n"},
        // 255 bytes: "1", 0, "2", 0, "3", 0 and 249 zero bytes.
        {"bytes.db", "BYTES\r\n310032003300" + std::string(249 * 2, '0') + "\r\n"},
        // The money field too, in its shortest form.
        {"GENERAL.DB", "ID,NAME,MONEYS\r\n1,Mari,100\r\n2,Katty,150\r\n333333333,Elizabet,75\r\n"},
        // HP Roman-8 EB F8 BE F4: S caron, one half, f hook, pilcrow in UTF-8.
        {"ROMAN8.db", "A\r\n\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6\r\n"},
        // No records: the header line alone.
        {"fk1.db", "ID,FK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Csv(Fixture(c.table)), c.expected);
    }
}

// Every table converts, and no locale changes a byte: C, a Turkish LANG alone,
// a Turkish LC_ALL.
TEST_F(CliCsv, EveryFixtureTheSameUnderEveryLocale) {
    const std::vector<std::string> tables = FixtureTables();
    ASSERT_GE(tables.size(), 29u);
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const bool encrypted = table == "encrypted.db";
        std::string first;
        int run = 0;
        for (const auto& [locale, more] : {std::pair<std::string, Args>{"C", {}},
                                           {"", {"LANG=tr_TR.UTF-8"}},
                                           {"tr_TR.UTF-8", {"LANG=de_DE.UTF-8"}}}) {
            const std::string target = Path(table + "-" + std::to_string(run++) + ".csv");
            const Result r = Run({"--format", "csv", Fixture(table), target}, locale, more);
            EXPECT_EQ(r.status, encrypted ? 1 : 0) << locale << ": " << r.err;
            if (encrypted) continue;
            EXPECT_EQ(r.err, "") << locale;
            const std::string bytes = ReadFile(target);
            ASSERT_GE(bytes.size(), 2u) << locale;
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << locale;
            if (first.empty()) first = bytes;
            EXPECT_EQ(bytes, first) << locale;
        }
    }

    // All at once into a folder: NAME.csv, going on after the one that fails.
    Args args = {"--format", "csv", "--out-dir", Path("all")};
    for (const std::string& table : tables) args.push_back(Fixture(table));
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::to_string(tables.size()) + " tablodan " + std::to_string(tables.size() - 1) +
                         " tanesi dönüştürüldü.\n");
    EXPECT_EQ(ReadFile(Path("all/long.csv")), "Id,LONG\r\n1,1\r\n2,2\r\n3,\r\n");
    EXPECT_TRUE(fs::exists(Path("all/AREACODE.csv")));
    EXPECT_FALSE(fs::exists(Path("all/AREACODE.Csv")));
    EXPECT_FALSE(fs::exists(Path("all/encrypted.csv")));
}

// A table that records no code page is read in one fixed DOS code page (437)
// in csv mode, not in the locale's (857 for Turkish); numbers, dates, times
// and logicals have one form. The padded layout shows that the locale does
// reach the program.
TEST_F(CliCsv, NoLocaleIsConsulted) {
    const std::string table = Path("nocodepage.db");
    {
        ParadoxWriter w(table, Level::V7, 2, 0);
        w.SetSortOrder(0x00, "unknown");
        w.AddField('A', 4, "Ad");
        w.AddField('N', "Sayi");
        w.AddField('D', "Gun");
        w.AddField('T', "Saat");
        w.AddField('L', "Evet");
        // 0x9F: f hook in code page 437, s cedilla in 857.
        w.AddRecord({"\x9F", 1.5, ParadoxDay(1899, 12, 31), ((13 * 60 + 5) * 60) * 1000 + 250, true});
        w.Finish();
    }
    const std::string expected = "Ad,Sayi,Gun,Saat,Evet\r\n\xC6\x92,1.5,1899-12-31,13:05:00.250,true\r\n";
    int run = 0;
    for (const auto& [locale, more] : {std::pair<std::string, Args>{"C", {}},
                                       {"", {"LANG=tr_TR.UTF-8"}},
                                       {"tr_TR.UTF-8", {}},
                                       {"", {"LC_CTYPE=tr_TR.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}}}) {
        const std::string target = Path("csv-" + std::to_string(run++) + ".csv");
        const Result r = Run({"--format", "csv", table, target}, locale, more);
        EXPECT_EQ(r.status, 0) << locale << ": " << r.err;
        EXPECT_EQ(r.err, "") << locale;
        EXPECT_EQ(ReadFile(target), expected) << locale << " " << Shown(more);
    }
    ASSERT_EQ(Run({table, Path("c.csv")}).status, 0);
    ASSERT_EQ(Run({table, Path("tr.csv")}, "", {"LANG=tr_TR.UTF-8"}).status, 0);
    EXPECT_NE(ReadFile(Path("c.csv")), ReadFile(Path("tr.csv")));
}

TEST_F(CliCsv, QuotesOnlyWhereItMust) {
    const std::string table = WriteQuotingTable();
    EXPECT_EQ(Csv(table), "\"Ad, Soyad\",Num\r\n"
                          "\"a,b\",1\r\n"
                          "\"say \"\"hi\"\"\",-40\r\n"
                          "\"line1\r\nline2\",\r\n"
                          "\" lead\",0\r\n"
                          "\"trail \",32767\r\n"
                          "in side,-32767\r\n"
                          "\"x\ny\",2\r\n"
                          "\"x\ry\",3\r\n"
                          "a\tb,4\r\n"
                          ",\r\n");
    // With a tab between cells the tab is what quotes, the comma no longer.
    EXPECT_EQ(Csv(table, {"--delimiter", "tab", "--eol", "lf"}), "Ad, Soyad\tNum\n"
                                                                 "a,b\t1\n"
                                                                 "\"say \"\"hi\"\"\"\t-40\n"
                                                                 "\"line1\r\nline2\"\t\n"
                                                                 "\" lead\"\t0\n"
                                                                 "\"trail \"\t32767\n"
                                                                 "in side\t-32767\n"
                                                                 "\"x\ny\"\t2\n"
                                                                 "\"x\ry\"\t3\n"
                                                                 "\"a\tb\"\t4\n"
                                                                 "\t\n");
}

TEST_F(CliCsv, EachOptionOfTheLayout) {
    const std::string table = WriteOptionsTable();
    struct Case {
        Args options;
        std::string expected;
    };
    const Case cases[] = {
        {{}, kOptionsCsv},
        {{"--encoding", "UTF-8", "--delimiter", ",", "--eol", "crlf", "--binary", "hex"}, kOptionsCsv},
        {{"--bom"}, "\xEF\xBB\xBF" + kOptionsCsv},
        {{"--encoding=utf8", "--bom"}, "\xEF\xBB\xBF" + kOptionsCsv},
        {{"--delimiter", ";"}, "Name;Qty;Raw\r\n\"a;b\";7;01ab00\r\nx,y;;ff0010\r\n;-1;\r\n"},
        {{"--delimiter=tab"}, "Name\tQty\tRaw\r\na;b\t7\t01ab00\r\nx,y\t\tff0010\r\n\t-1\t\r\n"},
        {{"--eol", "lf"}, "Name,Qty,Raw\na;b,7,01ab00\n\"x,y\",,ff0010\n,-1,\n"},
        {{"--no-header"}, "a;b,7,01ab00\r\n\"x,y\",,ff0010\r\n,-1,\r\n"},
        {{"--null", "NULL"}, "Name,Qty,Raw\r\na;b,7,01ab00\r\n\"x,y\",NULL,ff0010\r\nNULL,-1,NULL\r\n"},
        // The null text may start with a dash and hold a backslash.
        {{"--null", "-"}, "Name,Qty,Raw\r\na;b,7,01ab00\r\n\"x,y\",-,ff0010\r\n-,-1,-\r\n"},
        {{"--delimiter", "|", "--eol", "lf", "--no-header", "--null", "\\N"},
         "a;b|7|01ab00\nx,y|\\N|ff0010\n\\N|-1|\\N\n"},
        // The null text given in UTF-8 is written in the output encoding: o
        // with stroke is 0x9B in code page 857.
        {{"--encoding", "IBM857", "--null", "\xC3\xB8"},
         "Name,Qty,Raw\r\na;b,7,01ab00\r\n\"x,y\",\x9B,ff0010\r\n\x9B,-1,\x9B\r\n"},
        // --binary is for large objects: a Bytes field stays hexadecimal.
        {{"--binary", "base64"}, kOptionsCsv},
        {{"--binary", "omit"}, kOptionsCsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.options));
        EXPECT_EQ(Csv(table, c.options), c.expected);
    }
}

TEST_F(CliCsv, Encodings) {
    const std::string turkish = WriteTurkishTable();
    const std::string lacksEuro = "dorvek-cli: Uyarı: " + turkish + ": %s kodlamasında bulunmayan 1 karakter "
                                  "yerine \"?\" yazıldı.\n";
    auto warning = [&](const std::string& encoding) {
        std::string w = lacksEuro;
        return w.replace(w.find("%s"), 2, encoding);
    };
    struct Case {
        Args options;
        std::string expected, err;
    };
    const Case cases[] = {
        // Ş C5 9E, İ C4 B0, € E2 82 AC, ı C4 B1, ğ C4 9F, ü C3 BC, ş C5 9F, ö C3 B6, ç C3 A7.
        {{},
         "\xC5\x9E" "ehir,Fiyat\r\n\xC4\xB0" "stanbul,5 \xE2\x82\xAC\r\n"
         "\xC4\xB1\xC4\x9F\xC3\xBC\xC5\x9F\xC3\xB6\xC3\xA7,\r\n",
         ""},
        // DOS Turkish: Ş 9E, İ 98, ı 8D, ğ A7, ü 81, ş 9F, ö 94, ç 87; no euro sign.
        {{"--encoding", "IBM857"},
         "\x9E" "ehir,Fiyat\r\n\x98" "stanbul,5 ?\r\n\x8D\xA7\x81\x9F\x94\x87,\r\n", warning("IBM857")},
        {{"--encoding", "CP857"},
         "\x9E" "ehir,Fiyat\r\n\x98" "stanbul,5 ?\r\n\x8D\xA7\x81\x9F\x94\x87,\r\n", warning("CP857")},
        // The table's own code page: the stored bytes.
        {{"--encoding", "CP1254"},
         "\xDE" "ehir,Fiyat\r\n\xDD" "stanbul,5 \x80\r\n\xFD\xF0\xFC\xFE\xF6\xE7,\r\n", ""},
        // ISO Latin 5 has these letters where 1254 has them, but no euro sign.
        {{"--encoding", "ISO-8859-9"},
         "\xDE" "ehir,Fiyat\r\n\xDD" "stanbul,5 ?\r\n\xFD\xF0\xFC\xFE\xF6\xE7,\r\n", warning("ISO-8859-9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.options));
        EXPECT_EQ(Csv(turkish, c.options, c.err), c.expected);
    }

    // 0x81 is undefined in code page 1252: the replacement character where
    // the encoding has one, else "?"; both counts in one warning.
    const std::string western = Path("western.db");
    {
        ParadoxWriter w(western, Level::V7, 2, 1252);
        w.AddField('A', 10, "Text");
        w.AddRecord({"a\x81" "b"});
        w.AddRecord({"\x80\x81"});
        w.Finish();
    }
    EXPECT_EQ(Csv(western, {}, "dorvek-cli: Uyarı: " + western +
                                   ": tablonun kod sayfasında tanımsız 2 bayt yerine U+FFFD yazıldı.\n"),
              "Text\r\na\xEF\xBF\xBD" "b\r\n\xE2\x82\xAC\xEF\xBF\xBD\r\n");
    EXPECT_EQ(Csv(western, {"--encoding", "IBM857"},
                  "dorvek-cli: Uyarı: " + western +
                      ": tablonun kod sayfasında tanımsız 2 bayt yerine \"?\" yazıldı; IBM857 kodlamasında "
                      "bulunmayan 1 karakter yerine \"?\" yazıldı.\n"),
              "Text\r\na?b\r\n??\r\n");

    // In a batch each table has its own warning.
    const Result r = Run({"--format", "csv", "--encoding", "IBM857", "--out-dir", Path("batch"), turkish, western});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, warning("IBM857") + "dorvek-cli: Uyarı: " + western +
                         ": tablonun kod sayfasında tanımsız 2 bayt yerine \"?\" yazıldı; IBM857 kodlamasında "
                         "bulunmayan 1 karakter yerine \"?\" yazıldı.\n");
    EXPECT_EQ(ReadFile(Path("batch/western.csv")), "Text\r\na?b\r\n??\r\n");
}

TEST_F(CliCsv, TargetNames) {
    const std::string source = Fixture("long.db");
    const std::string bytes = "Id,LONG\r\n1,1\r\n2,2\r\n3,\r\n";
    // No extension: ".csv" in lower case, the folders made; an extension is kept.
    Result r = Run({"--format", "csv", source, Path("x.d/liste")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("x.d/liste.csv")), bytes);
    EXPECT_FALSE(fs::exists(Path("x.d/liste.Csv")));
    r = Run({"--format", "csv", source, Path("liste.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("liste.txt")), bytes);

    // The padded layout keeps its ".Csv".
    ASSERT_EQ(Run({source, Path("padded")}).status, 0);
    EXPECT_TRUE(fs::exists(Path("padded.Csv")));
    ASSERT_EQ(Run({"--format", "padded", "--out-dir", Path("p"), source}).status, 0);
    EXPECT_TRUE(fs::exists(Path("p/long.Csv")));
}

// Options that only the csv layout takes are refused with the padded one, and
// options that do not fit together are refused: status 2, nothing written.
TEST_F(CliCsv, RefusedOptions) {
    struct Case {
        Args options;
        std::string message;
    };
    const Case cases[] = {
        {{"--bom"}, "--bom yalnızca --format csv ile kullanılabilir."},
        {{"--format", "padded", "--encoding", "UTF-8"}, "--encoding yalnızca --format csv ile kullanılabilir."},
        {{"--no-header", "--format=padded"}, "--no-header yalnızca --format csv ile kullanılabilir."},
        {{"--null", "x", "--eol", "lf"}, "--null yalnızca --format csv ile kullanılabilir."},
        {{"--binary", "hex"}, "--binary yalnızca --format csv, --format xlsx ya da --format jsonl ile kullanılabilir."},
        {{"--delimiter", "tab"}, "--delimiter yalnızca --format csv ile kullanılabilir."},
        {{"--format", "tsv"}, "--format için padded, csv, sqlite, xlsx, sql ya da jsonl gerekli."},
        {{"--format", "csv", "--encoding", "NO-SUCH-CHARSET"},
         "bilinmeyen kodlama: NO-SUCH-CHARSET (iconv --list bilinen adları gösterir)."},
        {{"--format", "csv", "--encoding", "IBM857", "--bom"}, "--bom yalnızca UTF-8 kodlamasıyla kullanılabilir."},
        {{"--format", "csv", "--encoding", "IBM857", "--null", "\xE2\x82\xAC"},
         "--null metni IBM857 kodlamasında yazılamıyor."},
        {{"--decimal-comma"}, "--decimal-comma yalnızca --format csv ile kullanılabilir."},
        {{"--format", "csv", "--decimal-comma"},
         "--decimal-comma virgülü ondalık ayırıcı yapar: hücre ayırıcısı için --delimiter ile başka bir karakter "
         "verin (; ya da tab)."},
    };
    const std::string table = WriteOptionsTable();
    for (const Case& c : cases) {
        Args args = c.options;
        args.push_back(table);
        args.push_back(Path("x.csv"));
        SCOPED_TRACE(Shown(args));
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "dorvek-cli: " + c.message + "\nYardım için: dorvek-cli --help\n");
        EXPECT_FALSE(fs::exists(Path("x.csv")));
    }
}

// Numbers, money and BCD values with decimal commas, as a spreadsheet of a
// Turkish locale reads them, and read back so by pandas: every value the
// double (or the exact decimal) that the table holds.
TEST_F(CliCsv, DecimalCommasReadBackByADecimalCommaReader) {
    const std::string table = Path("decimal.db");
    {
        ParadoxWriter w(table, Level::V7);
        w.AddField('N', "Rate");
        w.AddField('$', "Paid");
        w.AddField('#', 2, "Exact");
        w.AddField('A', 10, "Note");
        w.AddRecord({3.5, -222.22, "-0.50", "a.b"});
        w.AddRecord({12.582, 0.49, "1234.56", "x;y"});
        w.AddRecord({1e16, 5.0, "7.00", nullptr});
        w.AddRecord({-1e-05, nullptr, nullptr, "3.5"});
        w.Finish();
    }
    const std::string csv = Csv(table, {"--delimiter", ";", "--decimal-comma"});
    EXPECT_EQ(csv, "Rate;Paid;Exact;Note\r\n"
                   "3,5;-222,22;-0,50;a.b\r\n"
                   "12,582;0,49;1234,56;\"x;y\"\r\n"
                   "1e+16;5;7,00;\r\n"
                   "-1e-05;;;3.5\r\n");
    const std::string script =
        "import pandas as pd, sys\n"
        "df = pd.read_csv(sys.argv[1], sep=';', decimal=',', keep_default_na=False, na_values=[''])\n"
        "assert list(df['Rate']) == [3.5, 12.582, 1e16, -1e-05], list(df['Rate'])\n"
        "assert list(df['Paid'][:3]) == [-222.22, 0.49, 5.0] and pd.isna(df['Paid'][3]), list(df['Paid'])\n"
        "assert list(df['Exact'][:3]) == [-0.5, 1234.56, 7.0], list(df['Exact'])\n"
        "assert list(df['Note'][:2]) == ['a.b', 'x;y'] and df['Note'][3] == '3.5', list(df['Note'])\n"
        "assert all(str(df[c].dtype) == 'float64' for c in ['Rate', 'Paid', 'Exact'])\n";
    const std::string file = Path("decimal.csv");
    std::ofstream(file, std::ios::binary) << csv;
    const Result r = RunCli("/usr/bin/python3", {"-c", script, file}, dir_, "C");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A BLOB of 48 MB and a memo of 8 MB: their cells are whole and right, in
// hexadecimal and in base64, and the run never holds a cell's text whole:
// its memory stays near the value's own size.
TEST_F(CliCsv, LargeValuesGoOutInPieces) {
    const std::string table = Path("big.db");
    ASSERT_TRUE(WriteBigTable(table, Path("big.mb")));

    std::vector<Result> runs;
    for (const char* jobs : {"1", "4"}) {
        runs.push_back(RunCli(DORVEK_CLI, {"--format", "csv", "--jobs", jobs, table, Path(std::string("big-") + jobs + ".csv")}, dir_));
        // The value (48 + 8 MB, the memo once more converted) and fixed
        // buffers; not the cell's text (96 MB more) nor copies of it.
        EXPECT_LT(runs.back().peakKb / 1024, 48 + 2 * 8 + 40) << jobs << " workers: peak " << runs.back().peakKb / 1024 << " MB";
    }
    runs.push_back(RunCli(DORVEK_CLI, {"--format", "csv", "--binary", "base64", "--jobs", "1", table, Path("big-64.csv")}, dir_));
    for (const Result& r : runs) ASSERT_EQ(r.status, 0) << r.err;

    // By hand: two digits a byte; the memo in quotes, its quotes doubled, ý as UTF-8.
    const std::string blob = BigBlob(), memo = BigMemo();
    std::string hex;
    hex.reserve(blob.size() * 2);
    for (unsigned char c : blob) {
        hex += "0123456789abcdef"[c >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    std::string quoted = "\"";
    for (char c : memo) {
        if (c == '\xFD') quoted += "\xC3\xBD";
        else quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    const std::string expected = "Id,Veri,Not\r\n1," + hex + "," + quoted + "\r\n";
    EXPECT_TRUE(ReadFile(Path("big-1.csv")) == expected) << "the cells differ";
    EXPECT_TRUE(ReadFile(Path("big-4.csv")) == expected) << "the cells differ with 4 workers";

    const std::string out = ReadFile(Path("big-64.csv"));
    const std::size_t from = out.find("\r\n1,") + 4;
    const std::string base64 = out.substr(from, out.find(',', from) - from);
    // Every 4 characters the 3 bytes they stand for, as RFC 4648 says.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bool same = base64.size() == (blob.size() + 2) / 3 * 4;
    for (std::size_t i = 0; same && i + 3 <= blob.size(); i += 3) {
        const auto v = std::uint32_t(static_cast<unsigned char>(blob[i])) << 16 |
                       std::uint32_t(static_cast<unsigned char>(blob[i + 1])) << 8 | static_cast<unsigned char>(blob[i + 2]);
        const std::size_t at = i / 3 * 4;
        same = base64[at] == alphabet[v >> 18] && base64[at + 1] == alphabet[v >> 12 & 63] &&
               base64[at + 2] == alphabet[v >> 6 & 63] && base64[at + 3] == alphabet[v & 63];
    }
    EXPECT_TRUE(same) << "the base64 text differs";
}

// Large-object values that live wholly in the record's leader need no .MB
// file: a memo with a line break, and the BLOB bytes 42 4D 00 FF ("Qk0A/w=="
// in base64).
TEST_F(CliCsv, LargeObjectsFromTheLeader) {
    const std::string table = Path("leader.db");
    {
        ParadoxWriter w(table, Level::V7);
        w.AddField('S', "Id");
        w.AddField('M', 40, "Memo");
        w.AddField('B', 20, "Blob");
        w.AddRecord({1, "Erste Zeile\r\nZweite", std::string("BM\0\xFF", 4)});
        w.AddRecord({2, nullptr, nullptr});
        w.Finish();
    }
    EXPECT_EQ(Csv(table), "Id,Memo,Blob\r\n1,\"Erste Zeile\r\nZweite\",424d00ff\r\n2,,\r\n");
    EXPECT_EQ(Csv(table, {"--binary", "base64"}), "Id,Memo,Blob\r\n1,\"Erste Zeile\r\nZweite\",Qk0A/w==\r\n2,,\r\n");
    // Omitted is not blank: no null text for it.
    EXPECT_EQ(Csv(table, {"--binary", "omit", "--null", "NULL"}),
              "Id,Memo,Blob\r\n1,\"Erste Zeile\r\nZweite\",\r\n2,NULL,NULL\r\n");
}

// memo.db: Id 1 with five lines of "01234567890" ten times and LF, in slot 63
// of memo.mb's block at 0x1000 (555 bytes from 0x1150); Id 2 with "01234567890"
// LF in its leader.
TEST_F(CliCsv, MemoFromTheMbFile) {
    std::string lines;
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 10; ++k) lines += "01234567890";
        lines += "\n";
    }
    EXPECT_EQ(Csv(Fixture("memo.db")), "Id,MEMO\r\n1,\"" + lines + "\"\r\n2,\"01234567890\n\"\r\n");
}

// A BLOB in a block of its own and a picture in a slot of the .MB file, in hex
// and base64: "abcd" (YWJj ZA==), 00 FF 10 after the picture's 8-byte header
// (000000 001111 111100 010000: AP8Q).
TEST_F(CliCsv, BinaryValuesFromTheMbFile) {
    const std::string table = Path("lobs.db");
    {
        MbWriter mb;
        ParadoxWriter w(table, Level::V7);
        w.AddField('B', 10, "Data");
        w.AddField('G', 10, "Picture");
        w.AddRecord({mb.Store('B', 10, "abcd", BlobPlace::Single),
                     mb.Store('G', 10, std::string("\0\xFF\x10", 3), BlobPlace::Slot)});
        w.Finish();
        mb.Write(Path("lobs.MB"));
    }
    EXPECT_EQ(Csv(table), "Data,Picture\r\n61626364,00ff10\r\n");
    EXPECT_EQ(Csv(table, {"--binary", "base64"}), "Data,Picture\r\nYWJjZA==,AP8Q\r\n");
}

// CUSTOMER.DB without its .MB: record 1's comment is in its record, those of
// records 2 to 5 are in the .MB (their pointers, at 380 bytes into each record
// of block 1: 0x103F 518 bytes, 0x103E 318, 0x20FF 56864, 0x103C 426). The run
// fails on the first, naming it; salvage writes them blank and lists them.
TEST_F(CliCsv, AMissingMbFileFailsTheRunOrIsSalvaged) {
    const std::string table = Path("CUSTOMER.DB"), mb = Path("CUSTOMER.MB"), target = Path("c.csv");
    fs::copy_file(Fixture("CUSTOMER.DB"), table);
    const Result failed = Run({"--format", "csv", table, target});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + table + " -> " + target + "\n  Table '" + table +
                              "', field 'Comments', record 2: BLOB file '" + mb +
                              "' is missing; the value of 518 bytes is kept there (location 0x0000103F)\n"
                              "  Hiçbir şey yazılmadı: dosya oluşturulmadı.\n"
                              "  Okunabilen kayıtları, okunamayan değerler boş olarak, --salvage ile yazabilirsiniz.\n");
    EXPECT_FALSE(fs::exists(target));

    const Result salvaged = Run({"--format", "csv", "--salvage", table, target});
    EXPECT_EQ(salvaged.status, 3);
    std::string expected = "dorvek-cli: Hasarlı tablo kurtarıldı: " + table + " -> " + target + "\n";
    const std::pair<const char*, const char*> lost[] = {
        {"518", "0x0000103F"}, {"318", "0x0000103E"}, {"56864", "0x000020FF"}, {"426", "0x0000103C"}};
    int record = 2;
    for (const auto& [bytes, location] : lost)
        expected += "  kayıt " + std::to_string(record++) + ", alan Comments: değer okunamadı, boş yazıldı (BLOB file '" +
                    mb + "' is missing; the value of " + bytes + " bytes is kept there (location " + location + "))\n";
    expected += "  20 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı.\n";
    EXPECT_EQ(salvaged.err, expected);
    // With the .MB beside it every comment is there.
    fs::copy_file(Fixture("CUSTOMER.MB"), mb);
    const std::string whole = Csv(table);
    EXPECT_NE(whole.find("\r\nEnd.\r\n\""), std::string::npos); // the end of record 4's comment
}

// A folder copied from Windows: the table's .MB in another letter case. It is
// found by its whole name ignoring case, and protected as a file of the table.
TEST_F(CliCsv, AnMbFileInAnotherLetterCase) {
    fs::create_directory(Path("d"));
    const std::string table = Path("d/CUSTOMER.DB");
    fs::copy_file(Fixture("CUSTOMER.DB"), table);
    fs::copy_file(Fixture("CUSTOMER.MB"), Path("d/customer.mb"));
    EXPECT_EQ(Csv(table), Csv(Fixture("CUSTOMER.DB")));
    const Result refused = Run({"--format", "csv", table, Path("d/customer.mb")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "dorvek-cli: Hedef dosya kaynak tablonun bir dosyası: " + Path("d/customer.mb") + "\n");
    EXPECT_EQ(ReadFile(Path("d/customer.mb")), ReadFile(Fixture("CUSTOMER.MB")));
}
