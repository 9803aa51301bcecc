// The strict csv reader of the tests and the fuzz targets: it must take what
// RFC 4180 allows and refuse what it does not, or the checks that use it
// prove nothing.
#include "tests/support/CsvReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

bool Read(const std::string& text, Records& records, char delimiter = ',', const std::string& eol = "\r\n") {
    records.clear();
    return dorvek::test::ReadCsv(text, delimiter, eol,
                                 [&](const std::vector<std::string>& cells) { records.push_back(cells); });
}

TEST(CsvReader, TakesWhatTheStandardAllows) {
    struct Case {
        std::string text;
        Records records;
        char delimiter = ',';
        std::string eol = "\r\n";
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {{""}}},
        {"a,b\r\n", {{"a", "b"}}},
        {",\r\n", {{"", ""}}},
        {"a,\"\"\r\n", {{"a", ""}}},
        {"\"x,y\",\"say \"\"hi\"\"\"\r\n", {{"x,y", "say \"hi\""}}},
        {"\"two\r\nlines\",z\r\nnext\r\n", {{"two\r\nlines", "z"}, {"next"}}},
        {"a;b,c\n1;2\n", {{"a", "b,c"}, {"1", "2"}}, ';', "\n"},
        {"\"cr\rin\"\n", {{"cr\rin"}}, ',', "\n"},
        {"a\tb\r\n", {{"a", "b"}}, '\t'},
        {"\xC3\xA7,\xE2\x82\xAC\r\n", {{"\xC3\xA7", "\xE2\x82\xAC"}}},
    };
    for (const Case& c : cases) {
        Records records;
        EXPECT_TRUE(Read(c.text, records, c.delimiter, c.eol)) << testing::PrintToString(c.text);
        EXPECT_EQ(records, c.records) << testing::PrintToString(c.text);
    }
}

TEST(CsvReader, RefusesWhatItDoesNot) {
    struct Case {
        std::string text;
        std::string eol = "\r\n";
    };
    const Case cases[] = {
        {"a"},                 // no line end after the last record
        {"a,"},
        {"a,b\r\nc"},
        {"a\"b\r\n"},          // a quote in a cell without quotes
        {"\"a\"b\r\n"},        // text after the closing quote
        {"\"a\r\n"},           // a quote never closed
        {"a\nb\r\n"},          // LF alone where the line end is CR LF
        {"a\rb\r\n"},
        {"a\r\n", "\n"},       // CR without quotes where the line end is LF
    };
    for (const Case& c : cases) {
        Records records;
        EXPECT_FALSE(Read(c.text, records, ',', c.eol)) << testing::PrintToString(c.text);
    }
    // What came before the fault is read.
    Records records;
    EXPECT_FALSE(Read("a,b\r\nc\"\r\n", records));
    EXPECT_EQ(records, (Records{{"a", "b"}}));
}

} // namespace
