// The lines of the csv layout, worked out by hand from the csv format's rules: quoting,
// blanks, the options.

#include "FakeTable.h"
#include "engine/CodePage.h"
#include "engine/ParadoxFormat.h"
#include "export/CsvLayout.h"
#include "export/ExportRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

using namespace dorvek;
using namespace dorvek::test;

namespace {

// The whole output of a run of the table, as the export run writes it:
// preamble, header line, record lines.
std::string CsvOf(FakeTable& t, const TCsvOptions& options = {}) {
    // Tests run at once in processes of their own.
    const std::string file = ::testing::TempDir() + "csv-layout-" + std::to_string(::getpid()) + ".csv";
    TCsvLayout layout(options);
    TCustomGauge bar;
    TNoCursor cursor;
    EXPECT_TRUE(ExportTable(t, file, layout, bar, cursor));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    std::remove(file.c_str());
    return out.str();
}

// The record line of one text value in a table of one alpha field.
std::string LineOf(const std::string& text, char delimiter = ',') {
    FakeTable t({{"A", ftString, 250}});
    t.AddRecord({text});
    TCsvOptions o;
    o.Delimiter = delimiter;
    o.Header = false;
    return CsvOf(t, o);
}

} // namespace

TEST(CsvLayout, QuotesOnlyWhereItMust) {
    struct Case {
        const char* what;
        std::string text;
        char delimiter;
        std::string line;
    };
    const Case cases[] = {
        {"plain", "plain", ',', "plain\r\n"},
        {"delimiter", "a,b", ',', "\"a,b\"\r\n"},
        {"double quote, written twice", "say \"hi\"", ',', "\"say \"\"hi\"\"\"\r\n"},
        {"a lone double quote", "\"", ',', "\"\"\"\"\r\n"},
        {"CR", "a\rb", ',', "\"a\rb\"\r\n"},
        {"LF", "a\nb", ',', "\"a\nb\"\r\n"},
        {"leading space", " lead", ',', "\" lead\"\r\n"},
        {"trailing space", "trail ", ',', "\"trail \"\r\n"},
        {"a single space", " ", ',', "\" \"\r\n"},
        {"space inside", "mid dle", ',', "mid dle\r\n"},
        {"another delimiter's character", "a;b|c\td", ',', "a;b|c\td\r\n"},
        {"semicolon delimiter", "a;b", ';', "\"a;b\"\r\n"},
        {"comma with a semicolon delimiter", "a,b", ';', "a,b\r\n"},
        {"tab delimiter", "a\tb", '\t', "\"a\tb\"\r\n"},
        {"UTF-8 text", "\xC5\x9E" "eker, \xC3\xA7" "ay", ',', "\"\xC5\x9E" "eker, \xC3\xA7" "ay\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(LineOf(c.text, c.delimiter), c.line) << c.what;
}

// Each byte that makes a cell quoted, at every place of a longer text, and
// texts of every length without one.
TEST(CsvLayout, QuotesForASpecialByteAnywhere) {
    const std::string letters = "abcdefghijklmnopqrstu";
    for (std::size_t length = 1; length <= letters.size(); ++length)
        EXPECT_EQ(LineOf(letters.substr(0, length), ';'), letters.substr(0, length) + "\r\n");
    for (std::size_t length : {1, 7, 8, 9, 15, 16, 17, 21}) {
        for (char special : {',', '"', '\r', '\n'}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text = letters.substr(0, length);
                text[at] = special;
                std::string quoted = text;
                if (special == '"') quoted.insert(at, 1, '"');
                EXPECT_EQ(LineOf(text), "\"" + quoted + "\"\r\n") << int(special) << " at " << at << " of " << length;
            }
        }
    }
}

TEST(CsvLayout, EveryFieldInFieldOrder) {
    FakeTable t({{"Id", ftAutoInc}, {"Name", ftString, 20}, {"Paid", ftBoolean}, {"Amount", ftCurrency},
                 {"Exact", ftBCD}, {"Born", ftDate}, {"At", ftTime}, {"Stamp", ftDateTime},
                 {"Note", ftMemo}, {"Code", ftBytes, 3}, {"Photo", ftGraphic}, {"Rate", ftFloat},
                 {"Count", ftSmallint}, {"Big", ftInteger}});
    t.AddRecord({std::int64_t{1}, std::string("M\xC3\xBCller, Hans"), std::int64_t{1}, 1.34,
                 std::string("4563.00000000000000000000"), paradox::ToDateTime(729757, 0), 47100250 / 86400000.0,
                 paradox::ToDateTime(730179, 35000), std::string("Erste Zeile\r\nZweite"), std::string("\x01\xAB\0", 3),
                 std::string("BM>"), 1e16, std::int64_t{-32767}, std::int64_t{2147483647}});
    t.AddRecord({std::int64_t{2}, std::nullopt, std::int64_t{0}, -222.22, std::string("-0.50"), std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.001, std::int64_t{0},
                 std::int64_t{-2147483647}});
    EXPECT_EQ(CsvOf(t),
              "Id,Name,Paid,Amount,Exact,Born,At,Stamp,Note,Code,Photo,Rate,Count,Big\r\n"
              "1,\"M\xC3\xBCller, Hans\",true,1.34,4563.00000000000000000000,1999-01-03,13:05:00.250,"
              "2000-02-29 00:00:35,\"Erste Zeile\r\nZweite\",01ab00,424d3e,1e+16,-32767,2147483647\r\n"
              "2,,false,-222.22,-0.50,,,,,,,0.001,0,-2147483647\r\n");
}

TEST(CsvLayout, HeaderCellsAreQuotedToo) {
    FakeTable t({{"A,B", ftSmallint}, {"say \"x\"", ftSmallint}, {" pad", ftSmallint}, {"Plain", ftSmallint}});
    t.AddRecord({std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}});
    EXPECT_EQ(CsvOf(t), "\"A,B\",\"say \"\"x\"\"\",\" pad\",Plain\r\n1,2,3,4\r\n");
}

TEST(CsvLayout, NamesAsTheTableGivesThem) {
    // The table makes names unique ("_1" ...); the layout neither changes nor cuts them.
    FakeTable t({{"Name", ftString, 5}, {"NAME_1", ftString, 5}, {"A_Very_Long_Field_Name", ftString, 1}});
    t.AddRecord({std::string("x"), std::string("y"), std::string("z")});
    EXPECT_EQ(CsvOf(t), "Name,NAME_1,A_Very_Long_Field_Name\r\nx,y,z\r\n");
}

TEST(CsvLayout, BlanksAndTheNullText) {
    FakeTable t({{"A", ftString, 5}, {"N", ftInteger}, {"D", ftDate}});
    t.AddRecord({std::string("a"), std::nullopt, std::nullopt});
    t.AddRecord({std::nullopt, std::int64_t{0}, std::nullopt});
    EXPECT_EQ(CsvOf(t), "A,N,D\r\na,,\r\n,0,\r\n");
    TCsvOptions o;
    o.NullText = "NULL";
    EXPECT_EQ(CsvOf(t, o), "A,N,D\r\na,NULL,NULL\r\nNULL,0,NULL\r\n");
    o.NullText = " \\N ";
    EXPECT_EQ(CsvOf(t, o), "A,N,D\r\na, \\N , \\N \r\n \\N ,0, \\N \r\n") << "the null text is never quoted";
}

// Many short cells in a row, longer together than any piece the line is put
// together from, between texts, with blanks and null texts long and short.
TEST(CsvLayout, AWideLineOfShortCells) {
    std::vector<FakeColumn> columns = {{"T", ftString, 5}};
    std::string fullLine = "a";
    for (int i = 0; i < 80; ++i) {
        columns.push_back({"S" + std::to_string(i), ftDateTime});
        fullLine += ",2000-02-29 12:00:00.001";
    }
    columns.push_back({"U", ftString, 5});
    fullLine += ",z\r\n";
    std::vector<FakeValue> full(columns.size(), FakeValue(paradox::ToDateTime(730179, 43200001))), blank(columns.size());
    full.front() = std::string("a");
    full.back() = std::string("z");
    FakeTable t(columns);
    t.AddRecord(full);
    t.AddRecord(blank);
    TCsvOptions o;
    o.Header = false;
    EXPECT_EQ(CsvOf(t, o), fullLine + std::string(81, ',') + "\r\n");
    for (const std::string& null : {std::string("NULL"), std::string(300, 'n')}) {
        std::string line = null;
        for (int i = 1; i < 82; ++i) line += "," + null;
        o.NullText = null;
        EXPECT_EQ(CsvOf(t, o), fullLine + line + "\r\n") << null.size();
    }
}

TEST(CsvLayout, ALineThatWouldBeEmptyIsTwoQuotes) {
    FakeTable t({{"A", ftString, 5}});
    t.AddRecord({std::string("x")});
    t.AddRecord({std::nullopt});
    t.AddRecord({std::string("\0", 1)});
    EXPECT_EQ(CsvOf(t), "A\r\nx\r\n\"\"\r\n\"\"\r\n");
    TCsvOptions o;
    o.NullText = "-";
    EXPECT_EQ(CsvOf(t, o), "A\r\nx\r\n-\r\n-\r\n");

    FakeTable nameless({{"", ftString, 5}});
    nameless.AddRecord({std::string("x")});
    EXPECT_EQ(CsvOf(nameless), "\"\"\r\nx\r\n");

    FakeTable omitted({{"B", ftBlob}});
    omitted.AddRecord({std::string("\x01")});
    o = {};
    o.Binary = TBinaryText::Omit;
    EXPECT_EQ(CsvOf(omitted, o), "B\r\n\"\"\r\n");
    o.Binary = TBinaryText::Base64;
    EXPECT_EQ(CsvOf(omitted, o), "B\r\nAQ==\r\n");

    FakeTable two({{"A", ftString, 5}, {"B", ftString, 5}});
    two.AddRecord({std::nullopt, std::nullopt});
    EXPECT_EQ(CsvOf(two), "A,B\r\n,\r\n") << "a lone delimiter is not an empty line";
}

TEST(CsvLayout, LinesAreAppendedWithTheirEnd) {
    FakeTable t({{"A", ftString, 5}});
    t.AddRecord({std::nullopt});
    t.Open();
    t.First();
    TCsvLayout layout{TCsvOptions{}};
    layout.Begin(t);
    std::string line = "kept";
    EXPECT_TRUE(layout.AppendHeaderLine(line));
    layout.AppendRecordLine(line);
    EXPECT_EQ(line, "keptA\r\n\"\"\r\n");
}

TEST(CsvLayout, Options) {
    FakeTable t({{"A", ftString, 5}, {"B", ftSmallint}});
    t.AddRecord({std::string("x;y"), std::int64_t{-1}});
    t.AddRecord({std::string("x\ty"), std::int64_t{2}});

    TCsvOptions semicolon;
    semicolon.Delimiter = ';';
    EXPECT_EQ(CsvOf(t, semicolon), "A;B\r\n\"x;y\";-1\r\nx\ty;2\r\n");

    TCsvOptions tab;
    tab.Delimiter = '\t';
    EXPECT_EQ(CsvOf(t, tab), "A\tB\r\nx;y\t-1\r\n\"x\ty\"\t2\r\n");

    TCsvOptions lf;
    lf.Eol = "\n";
    EXPECT_EQ(CsvOf(t, lf), "A,B\nx;y,-1\nx\ty,2\n");

    TCsvOptions bom;
    bom.Bom = true;
    EXPECT_EQ(CsvOf(t, bom), "\xEF\xBB\xBF" "A,B\r\nx;y,-1\r\nx\ty,2\r\n");

    TCsvOptions noHeader;
    noHeader.Header = false;
    EXPECT_EQ(CsvOf(t, noHeader), "x;y,-1\r\nx\ty,2\r\n");

    TCsvOptions dash;
    dash.Delimiter = '-';
    EXPECT_EQ(CsvOf(t, dash), "A-B\r\nx;y-\"-1\"\r\nx\ty-2\r\n") << "any cell holding the delimiter is quoted";

    TCsvOptions none;
    std::string preamble;
    TCsvLayout(none).AppendPreamble(preamble);
    EXPECT_EQ(preamble, "") << "no byte-order mark by default";
}

// A delimiter that numbers, dates, times and binary texts are made of: their
// cells holding it are quoted like any other.
TEST(CsvLayout, ADelimiterInsideNumbersDatesAndBinaryTexts) {
    struct Case {
        char delimiter;
        TFieldType type;
        FakeValue value;
        TBinaryText binary;
        std::string line;
    };
    const Case cases[] = {
        {'-', ftInteger, std::int64_t{-5}, TBinaryText::Hex, "\"-5\"\r\n"},
        {'1', ftSmallint, std::int64_t{21}, TBinaryText::Hex, "\"21\"\r\n"},
        {'1', ftSmallint, std::int64_t{20}, TBinaryText::Hex, "20\r\n"},
        {'.', ftFloat, 1.5, TBinaryText::Hex, "\"1.5\"\r\n"},
        {'e', ftFloat, 1e16, TBinaryText::Hex, "\"1e+16\"\r\n"},
        {'+', ftCurrency, 1e16, TBinaryText::Hex, "\"1e+16\"\r\n"},
        {'a', ftFloat, std::nan(""), TBinaryText::Hex, "\"nan\"\r\n"},
        {'t', ftBoolean, std::int64_t{1}, TBinaryText::Hex, "\"true\"\r\n"},
        {'t', ftBoolean, std::int64_t{0}, TBinaryText::Hex, "false\r\n"},
        {'-', ftDate, paradox::ToDateTime(730179, 0), TBinaryText::Hex, "\"2000-02-29\"\r\n"},
        {':', ftTime, 0.5, TBinaryText::Hex, "\"12:00:00\"\r\n"},
        {'.', ftTime, 0.5, TBinaryText::Hex, "12:00:00\r\n"},
        {' ', ftDateTime, paradox::ToDateTime(730179, 43200000), TBinaryText::Hex,
         "\"2000-02-29 12:00:00\"\r\n"},
        {'a', ftBytes, std::string("\xAB"), TBinaryText::Hex, "\"ab\"\r\n"},
        {'=', ftBlob, std::string("a"), TBinaryText::Base64, "\"YQ==\"\r\n"},
        {'/', ftBlob, std::string("\xFF\xFF\xFF"), TBinaryText::Base64, "\"////\"\r\n"},
        {'/', ftBlob, std::string("\xFF"), TBinaryText::Hex, "ff\r\n"},
    };
    for (const Case& c : cases) {
        FakeTable t({{"F", c.type, 1}});
        t.AddRecord({c.value});
        TCsvOptions o;
        o.Delimiter = c.delimiter;
        o.Header = false;
        o.Binary = c.binary;
        EXPECT_EQ(CsvOf(t, o), c.line) << c.delimiter << " " << int(c.type);
    }
}

TEST(CsvLayout, ReplacementsComeFromTheTableSource) {
    FakeTable t({{"A", ftString, 5}});
    t.conversionCounts.Undefined = 2;
    t.conversionCounts.Unmappable = 3;
    t.Open();
    TCsvLayout layout{TCsvOptions{}};
    EXPECT_FALSE(layout.Replacements().Any()) << "before Begin";
    layout.Begin(t);
    EXPECT_EQ(layout.Replacements().Undefined, 2u);
    EXPECT_EQ(layout.Replacements().Unmappable, 3u);
}

TEST(CsvLayout, CheckOptions) {
    auto fault = [](auto change) {
        TCsvOptions o;
        change(o);
        return CheckCsvOptions(o);
    };
    using F = TCsvOptionsFault;
    EXPECT_EQ(fault([](TCsvOptions&) {}), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "CP857"; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "ISO-8859-9"; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "windows-1254"; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "NO-SUCH-CHARSET"; }), F::UnknownEncoding);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = ""; }), F::UnknownEncoding);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "UTF-8//TRANSLIT"; }), F::UnknownEncoding);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "UTF-16"; }), F::EncodingNotAscii);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "UTF-32LE"; }), F::EncodingNotAscii);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Encoding = "IBM037"; }), F::EncodingNotAscii) << "EBCDIC";
    // ASCII as itself, but not after a shift out.
    for (const char* stateful : {"ISO-2022-JP", "ISO-2022-JP-2", "ISO-2022-JP-3", "ISO-2022-CN", "ISO-2022-CN-EXT"})
        EXPECT_EQ(fault([stateful](TCsvOptions& o) { o.Encoding = stateful; }), F::EncodingStateful) << stateful;
    // A header before the text (ESC $ ) C), "+" written as "+-".
    for (const char* stateful : {"ISO-2022-KR", "UTF-7"})
        EXPECT_EQ(fault([stateful](TCsvOptions& o) { o.Encoding = stateful; }), F::EncodingNotAscii) << stateful;
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Bom = true; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Bom = true; o.Encoding = "utf8"; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Bom = true; o.Encoding = "CP1254"; }), F::BomNeedsUtf8);
    for (char bad : {'"', '\r', '\n', '\0', '\xE7'})
        EXPECT_EQ(fault([bad](TCsvOptions& o) { o.Delimiter = bad; }), F::BadDelimiter) << int(bad);
    for (char good : {';', '|', '\t', ' '})
        EXPECT_EQ(fault([good](TCsvOptions& o) { o.Delimiter = good; }), F::None) << int(good);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Eol = "\r"; }), F::BadEol);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.Eol = "\n"; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.NullText = "a,b"; }), F::NullTextNeedsQuotes);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.NullText = "\""; }), F::NullTextNeedsQuotes);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.NullText = "a\nb"; }), F::NullTextNeedsQuotes);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.NullText = "a,b"; o.Delimiter = ';'; }), F::None);
    EXPECT_EQ(fault([](TCsvOptions& o) { o.NullText = " NULL "; }), F::None);
}

// Every encoding the option accepts, of all iconv knows: each character of
// the single-byte code pages whose letters take the most bytes elsewhere
// (Latin-1, Thai, Turkish, Cyrillic) comes out as iconv itself writes it,
// never cut to "?", and among them are characters of four bytes (GB18030).
TEST(CsvLayout, EveryAcceptedEncodingCarriesEachCharacterWhole) {
    std::FILE* list = ::popen("iconv --list 2>/dev/null", "r");
    ASSERT_NE(list, nullptr);
    std::string names;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, list)) > 0;) names.append(buf, n);
    ::pclose(list);
    std::vector<std::string> accepted;
    std::string name;
    for (const char c : names + "\n") {
        if (c == ',' || c == '\n' || c == ' ' || c == '/') {
            if (!name.empty()) {
                TCsvOptions o;
                o.Encoding = name;
                if (CheckCsvOptions(o) == TCsvOptionsFault::None) accepted.push_back(name);
            }
            name.clear();
        } else {
            name += c;
        }
    }
    ASSERT_GT(accepted.size(), 100u);
    std::size_t longest = 0;
    std::string longestAt;
    for (const std::string& encoding : accepted) {
        for (const int codePage : {28591, 874, 1254, 1251}) {
            const iconv_t direct = ::iconv_open(encoding.c_str(), CodePageCharset(codePage));
            ASSERT_NE(direct, reinterpret_cast<iconv_t>(-1)) << encoding;
            TCodePageConverter converter(codePage, encoding);
            for (int b = 0x80; b < 0x100; ++b) {
                char in = static_cast<char>(b), out[64];
                char *inp = &in, *outp = out;
                std::size_t inLeft = 1, outLeft = sizeof out;
                ::iconv(direct, nullptr, nullptr, nullptr, nullptr);
                if (::iconv(direct, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) continue;
                ::iconv(direct, nullptr, nullptr, &outp, &outLeft);
                const std::string expected(out, static_cast<std::size_t>(outp - out));
                EXPECT_EQ(converter.Convert(std::string(1, in)), expected) << encoding << " from " << codePage << ": " << b;
                if (expected.size() > longest) {
                    longest = expected.size();
                    longestAt = encoding;
                }
            }
            ::iconv_close(direct);
        }
    }
    EXPECT_GE(longest, 4u) << longestAt;
}

TEST(CsvLayout, OptionWords) {
    char d = 0;
    EXPECT_TRUE(ParseCsvDelimiter("tab", d));
    EXPECT_EQ(d, '\t');
    EXPECT_TRUE(ParseCsvDelimiter(";", d));
    EXPECT_EQ(d, ';');
    EXPECT_TRUE(ParseCsvDelimiter("|", d));
    EXPECT_EQ(d, '|');
    EXPECT_FALSE(ParseCsvDelimiter("", d));
    EXPECT_FALSE(ParseCsvDelimiter(";;", d));
    EXPECT_FALSE(ParseCsvDelimiter("TAB", d));

    std::string eol;
    EXPECT_TRUE(ParseCsvEol("lf", eol));
    EXPECT_EQ(eol, "\n");
    EXPECT_TRUE(ParseCsvEol("crlf", eol));
    EXPECT_EQ(eol, "\r\n");
    EXPECT_FALSE(ParseCsvEol("cr", eol));

    TBinaryText b = TBinaryText::Hex;
    EXPECT_TRUE(ParseBinaryText("base64", b));
    EXPECT_EQ(b, TBinaryText::Base64);
    EXPECT_TRUE(ParseBinaryText("omit", b));
    EXPECT_EQ(b, TBinaryText::Omit);
    EXPECT_TRUE(ParseBinaryText("hex", b));
    EXPECT_EQ(b, TBinaryText::Hex);
    EXPECT_FALSE(ParseBinaryText("HEX", b));

    EXPECT_TRUE(IsUtf8Name("UTF-8"));
    EXPECT_TRUE(IsUtf8Name("utf8"));
    EXPECT_TRUE(IsUtf8Name("Utf_8"));
    EXPECT_FALSE(IsUtf8Name("UTF-16"));
    EXPECT_FALSE(IsUtf8Name("CP1254"));
}

// The table source converts once into the output encoding; here a converter
// stands in for it: Windows Turkish text written as DOS Turkish, the euro sign
// (which DOS Turkish lacks) as "?", and the count reaches the layout.
TEST(CsvLayout, TextInADosCodePage) {
    TCodePageConverter converter(1254, "CP857");
    FakeTable t({{converter.Convert("\xDE" "ehir"), ftString, 10}, {"Fiyat", ftString, 10}});
    t.AddRecord({converter.Convert("\xFD\xE7, \xF0"), converter.Convert("5 \x80")});
    t.conversionCounts = converter.Counts();
    TCsvOptions o;
    o.Encoding = "CP857";
    ASSERT_EQ(CheckCsvOptions(o), TCsvOptionsFault::None);
    TCsvLayout layout(o);
    t.Open();
    layout.Begin(t);
    std::string out;
    layout.AppendHeaderLine(out);
    t.First();
    layout.AppendRecordLine(out);
    // Ş 0x9E, ı 0x8D, ç 0x87, ğ 0xA7 in code page 857.
    EXPECT_EQ(out, "\x9E" "ehir,Fiyat\r\n\"\x8D\x87, \xA7\",5 ?\r\n");
    EXPECT_EQ(layout.Replacements().Unmappable, 1u);
    EXPECT_EQ(layout.Replacements().Undefined, 0u);
}
