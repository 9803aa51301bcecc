// dorvek-cli on tables whose characters need a word: text the padded
// layout's code page cannot hold, headers that name the wrong code page,
// --code-page auto, and tables that record no code page at all. End to end
// as a process, on tables of the test writer.

#include "CliProcess.h"
#include "../export/Dots.h"
#include "tests/support/LanguageTexts.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;

const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;

constexpr int kWidth = 40;

class CliCharset : public TTempDirTest {
protected:
    CliCharset() : TTempDirTest("dorvek-charset-") {}

    TCliResult Run(std::vector<std::string> args, const std::string& locale = "C") {
        return RunCli(kCli, std::move(args), dir_, locale);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The paragraph in the charset, in values of one alpha field, under a header that says headerCodePage.
    // perBlock: records in each block (0: full blocks); times: the paragraph over and over.
    std::string WriteText(const std::string& name, const LanguageText& text, const char* charset,
                          int headerCodePage, Level level = Level::V7, int perBlock = 0, int times = 1) {
        const std::string path = Path(name);
        fs::create_directories(fs::path(path).parent_path());
        ParadoxWriter w(path, level, 2, headerCodePage);
        w.AddField('A', kWidth, Encoded(text.Name, charset));
        if (perBlock) w.SetRecordsPerBlock(perBlock);
        for (int i = 0; i < times; ++i)
            for (const std::string& piece : Pieces(Encoded(text.Text, charset), kWidth)) w.AddRecord({piece});
        w.Finish();
        return path;
    }
};

// The lines --format csv --delimiter tab --eol lf --no-header writes for the
// pieces WriteText stored, read in the charset `as` (none needs quotes).
std::string CsvLines(const LanguageText& text, const char* stored, const char* as) {
    std::string lines;
    for (const std::string& piece : Pieces(Encoded(text.Text, stored), kWidth))
        lines += Recoded(piece, as, "UTF-8") + "\n";
    return lines;
}

// The letters of Turkish that Windows Western lacks, counted in UTF-8 text.
int TurkishOnlyLetters(const std::string& utf8) {
    int n = 0;
    for (const char* letter : {"ı", "İ", "ş", "Ş", "ğ", "Ğ"})
        for (std::size_t at = utf8.find(letter); at != std::string::npos; at = utf8.find(letter, at + 1)) ++n;
    return n;
}

std::string Mismatch(const std::string& table) {
    return "dorvek-cli: Uyarı: " + table +
           ": metin 1254 (Windows Türkçe) kod sayfasında görünüyor (güven %100), ama 1252 (Windows Batı Avrupa, "
           "başlıktan) ile okundu. Öyle okumak için: --code-page 1254 ya da --code-page auto.\n";
}

const std::vector<std::string> kTabLines = {"--format", "csv", "--delimiter", "tab", "--eol", "lf", "--no-header"};

std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

} // namespace

// One alpha column named "Þehir" (Ş in 1254) holding "Alýcý" (Alıcı) and
// "x" with 0x81, which 1252 leaves undefined, and a memo field, which gets no
// column, named "Ýç": what the locale's code page lacks of what is written is
// counted, once, and the file is what it always was.
TEST_F(CliCharset, ThePaddedLayoutCountsWhatItWritesAsQuestionMarks) {
    const std::string table = Path("T.DB");
    {
        ParadoxWriter w(table, Level::V7, 1, 1252);
        w.AddField('A', 10, "\xDE" "ehir");
        w.AddField('M', 15, "\xDD\xE7");
        w.AddRecord({"Al\xFD" "c\xFD", nullptr});
        w.AddRecord({"x\x81", nullptr});
        w.Finish();
    }
    const std::string lost = "dorvek-cli: Uyarı: " + table + ": ";
    const struct {
        const char* locale;
        std::vector<std::string> options;
        std::string file, err;
    } cases[] = {
        {"tr_TR.UTF-8", {}, Dots("?ehir·····\r\nAl?c?·····\r\nx?········\r\n"),
         lost + "tablonun kod sayfasında tanımsız 1 bayt ve 1254 (Windows Türkçe) kod sayfasında bulunmayan 3 karakter "
                "yerine \"?\" yazıldı.\n"},
        {"C", {}, Dots("\xDE" "ehir·····\r\nAl\xFD" "c\xFD·····\r\nx?········\r\n"),
         lost + "tablonun kod sayfasında tanımsız 1 bayt yerine \"?\" yazıldı.\n"},
        // Read as what it is, Turkish loses nothing in Turkish.
        {"tr_TR.UTF-8", {"--code-page", "1254"}, Dots("\xDE" "ehir·····\r\nAl\xFD" "c\xFD·····\r\nx?········\r\n"),
         lost + "tablonun kod sayfasında tanımsız 1 bayt yerine \"?\" yazıldı.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.options.empty() ? "" : " " + c.options.back()));
        const TCliResult r = Run(With(c.options, {table, Path("t.csv")}), c.locale);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadFile(Path("t.csv")), c.file);
    }
}

// A Turkish table whose header says 1252 is read as the header says, in every
// layout; standard error names what the text looks like and how to read it so.
TEST_F(CliCharset, ALyingHeaderIsNamedWithTheOptionsThatReadTheTextRight) {
    const std::string table = WriteText("MUSTERI.DB", kTurkish, "CP1254", 1252);
    // Under a Turkish locale the padded layout also loses every letter 1252 reads otherwise.
    const int lacking = TurkishOnlyLetters(kTurkish.Text) + TurkishOnlyLetters(kTurkish.Name);
    const struct {
        const char* locale;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"C", {}, Mismatch(table)},
        {"tr_TR.UTF-8", {},
         "dorvek-cli: Uyarı: " + table + ": 1254 (Windows Türkçe) kod sayfasında bulunmayan " +
             std::to_string(lacking) + " karakter yerine \"?\" yazıldı.\n" + Mismatch(table)},
        {"C", kTabLines, Mismatch(table)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.options.empty() ? "" : " csv"));
        const TCliResult r = Run(With(c.options, {table, Path("out.txt")}), c.locale);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(ReadFile(Path("out.txt")), CsvLines(kTurkish, "CP1254", "CP1252"));

    // The options it names read it right, and say nothing more of it.
    TCliResult r = Run(With(kTabLines, {"--code-page", "1254", table, Path("given.txt")}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(Path("given.txt")), CsvLines(kTurkish, "CP1254", "CP1254"));
    r = Run(With(kTabLines, {"--code-page", "auto", table, Path("auto.txt")}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "dorvek-cli: " + table +
                         ": metin 1254 (Windows Türkçe) kod sayfasıyla okundu (metinden algılandı, güven %100); "
                         "tablonun kendi kod sayfası 1252 (Windows Batı Avrupa, başlıktan).\n");
    EXPECT_EQ(ReadFile(Path("auto.txt")), CsvLines(kTurkish, "CP1254", "CP1254"));
}

// --code-page auto in each language: the text comes out right.
TEST_F(CliCharset, AutoReadsEachLanguageRight) {
    const struct {
        const LanguageText* text;
        const char* charset;
        int header;
        Level level;
    } cases[] = {
        {&kRussian, "CP1251", 1252, Level::V7}, {&kRussian, "IBM866", 437, Level::V4},
        {&kGreek, "CP737", 850, Level::V4},     {&kCzech, "CP1250", 1252, Level::V7},
        {&kPolish, "IBM852", 437, Level::V3},   {&kFrench, "IBM850", 1252, Level::V4},
        {&kTurkish, "IBM857", 437, Level::V3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text->Language) + " in " + c.charset);
        const std::string table = WriteText("t.db", *c.text, c.charset, c.header, c.level);
        const TCliResult r = Run(With(kTabLines, {"--code-page", "auto", table, Path("t.txt")}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("kod sayfasıyla okundu (metinden algılandı"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(Path("t.txt")), CsvLines(*c.text, c.charset, c.charset));
        fs::remove(table);
    }
}

// A table of many blocks on several workers: each part reads the text in what
// the whole table's text was found to be in, and the run says what one worker says.
TEST_F(CliCharset, PartsOnSeveralWorkersReadWhatTheWholeTableWasFoundToBe) {
    const std::string table = WriteText("BIG.DB", kTurkish, "CP1254", 1252, Level::V7, 2, 4);
    const std::string utf8 = CsvLines(kTurkish, "CP1254", "CP1254");
    for (const auto& [locale, options] :
         {std::pair<std::string, std::vector<std::string>>{"C", With(kTabLines, {"--code-page", "auto"})},
          {"tr_TR.UTF-8", {}}}) {
        SCOPED_TRACE(locale);
        const TCliResult one = Run(With(options, {"--jobs", "1", table, Path("one.txt")}), locale);
        const TCliResult eight = Run(With(options, {"--jobs", "8", table, Path("eight.txt")}), locale);
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(eight.status, 0);
        EXPECT_NE(one.err, "");
        EXPECT_EQ(eight.err, one.err);
        EXPECT_EQ(ReadFile(Path("eight.txt")), ReadFile(Path("one.txt")));
        if (locale == "C") {
            EXPECT_EQ(ReadFile(Path("eight.txt")), utf8 + utf8 + utf8 + utf8);
        }
    }
}

// Where auto finds nothing sure the table's own code page stays, and it says so.
TEST_F(CliCharset, AutoSaysWhenTheTablesOwnCodePageStays) {
    const std::string ascii = WriteText("ASCII.DB", kEnglish, "CP1252", 1252);
    TCliResult r = Run({"--code-page", "auto", ascii, Path("a.csv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "dorvek-cli: " + ascii +
                         ": metinde ASCII dışında karakter yok; tablonun kendi kod sayfası 1252 (Windows Batı Avrupa, "
                         "başlıktan) kullanıldı.\n");

    const std::string few = Path("AZ.DB");
    {
        ParadoxWriter w(few, Level::V7, 1, 1252);
        w.AddField('A', 30, "Ad");
        w.AddRecord({"Ay\xFE" "e Y\xFDlmaz"});
        w.Finish();
    }
    r = Run({"--code-page", "auto", "--format", "csv", few, Path("az.csv")});
    EXPECT_EQ(r.status, 0);
    const std::string head = "dorvek-cli: Uyarı: " + few + ": metnin kod sayfası bulunamadı (güven %";
    const std::string tail = "); tablonun kendi kod sayfası 1252 (Windows Batı Avrupa, başlıktan) kullanıldı.\n";
    ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
    ASSERT_GE(r.err.size(), head.size() + tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    // Two bytes beyond ASCII are far too few to be sure of.
    EXPECT_LT(std::stoi(r.err.substr(head.size())), 50);
    EXPECT_EQ(ReadFile(Path("az.csv")), "Ad\r\nAy\xC3\xBE" "e Y\xC3\xBDlmaz\r\n");
}

// Each table of a folder gets its own words, once; the exit status is what it was.
TEST_F(CliCharset, OnceForEachTableOfAFolder) {
    const std::string a = WriteText("in/A.DB", kTurkish, "CP1254", 1252);
    const std::string b = WriteText("in/B.DB", kTurkish, "CP1254", 1252);
    const TCliResult r = Run({"--out-dir", Path("out"), Path("in")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Mismatch(a) + Mismatch(b));
    EXPECT_EQ(r.out, "2 tablodan 2 tanesi dönüştürüldü.\n");
}

// A 3.x table records no code page: the padded layout reads it in the locale's
// DOS code page, the csv layout in 437 everywhere, and info shows both. 0x8D
// is "ı" in 857 and "ì" in 437.
TEST_F(CliCharset, InfoShowsWhatEachLayoutReadsATableWithoutCodePageIn) {
    const std::string table = Path("OLD.DB");
    {
        ParadoxWriter w(table, Level::V3, 1);
        w.AddField('A', 5, "Ad");
        w.AddRecord({"K\x8Dz"});
        w.Finish();
    }
    TCliResult r = Run({"info", table}, "tr_TR.UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nKod sayfası:         857 IBM857 (başlıkta yok, yerel ayardan); --format csv ile 437 "
                         "IBM437\n"),
              std::string::npos)
        << r.out;
    r = Run({"info", "--json", table}, "tr_TR.UTF-8");
    EXPECT_NE(r.out.find("\"code_page\": 857,\n  \"code_page_source\": \"locale\",\n  \"csv_code_page\": 437,\n"),
              std::string::npos)
        << r.out;
    // The C locale's DOS code page is 437 too: nothing to add.
    r = Run({"info", table});
    EXPECT_NE(r.out.find("\nKod sayfası:         437 IBM437 (başlıkta yok, yerel ayardan)\n"), std::string::npos)
        << r.out;

    // What the layouts then write: "ı" in 1254, and "ì" in UTF-8.
    EXPECT_EQ(Run({table, Path("old.csv")}, "tr_TR.UTF-8").status, 0);
    EXPECT_EQ(ReadFile(Path("old.csv")), Dots("Ad···\r\nK\xFDz··\r\n"));
    EXPECT_EQ(Run({"--format", "csv", table, Path("old-utf8.csv")}, "tr_TR.UTF-8").status, 0);
    EXPECT_EQ(ReadFile(Path("old-utf8.csv")), "Ad\r\nK\xC3\xACz\r\n");
}

// info beside the header's code page: the one the text looks like, and with
// --code-page auto the one the names are read in.
TEST_F(CliCharset, InfoShowsTheCodePageFoundInTheText) {
    const std::string table = WriteText("MUSTERI.DB", kTurkish, "CP1254", 1252);
    const struct {
        std::vector<std::string> options;
        std::string codePage, source, name; // the name as JSON and the text for people have it
    } cases[] = {
        {{}, "1252", "header", "Açýklama"},
        {{"--code-page", "auto"}, "1254", "detection", "Açıklama"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TCliResult r = Run(With({"info"}, With(c.options, {table})));
        EXPECT_EQ(r.err, "");
        const std::string words = c.source == "header" ? "başlıktan" : "metinden algılandı";
        EXPECT_NE(r.out.find("\nKod sayfası:         " + c.codePage + " CP" + c.codePage + " (" + words + ")\n" +
                             "Metinden algılanan:  1254 CP1254 (güven %100)\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("  1  " + c.name + "  A"), std::string::npos) << r.out;
        r = Run(With({"info", "--json"}, With(c.options, {table})));
        EXPECT_NE(r.out.find("  \"code_page\": " + c.codePage + ",\n  \"code_page_source\": \"" + c.source +
                             "\",\n  \"csv_code_page\": " + c.codePage +
                             ",\n  \"detected_code_page\": 1254,\n  \"detected_confidence\": 100,\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("{\"name\": \"" + c.name + "\""), std::string::npos) << r.out;
    }
}

// A real table: Russian memo text in DOS Cyrillic, as its header says.
TEST_F(CliCharset, TheRealRussianTableIsFoundToBeWhatItsHeaderSays) {
    const std::string table = kFixtures + "/../paradox-mb/lekarstva.DB";
    TCliResult r = Run({"info", "--json", table});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  \"code_page\": 866,\n  \"code_page_source\": \"header\",\n  \"csv_code_page\": 866,\n"
                         "  \"detected_code_page\": 866,\n"),
              std::string::npos)
        << r.out;
    // Nothing to warn of, and auto leaves it as it is.
    r = Run({"--format", "csv", table, Path("l.csv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string plain = ReadFile(Path("l.csv"));
    r = Run({"--format", "csv", "--code-page", "auto", table, Path("l.csv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(Path("l.csv")), plain);
}
