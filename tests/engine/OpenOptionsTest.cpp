// The open options: which code page a table's text is read in and where that
// came from, what it is delivered in, and names that differ only in case.
#include "TableTestSupport.h"

#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvek {
namespace {

using namespace testing;
using test::Level;
using test::ParadoxWriter;

std::string Written(int codePage, const std::function<void(ParadoxWriter&)>& fill) {
    return WrittenTable(Level::V7, 2, codePage, fill);
}

void OneText(ParadoxWriter& w) {
    w.AddField('A', 8, "Text");
    w.AddRecord({"x"});
}

TEST(OpenOptions, WhereTheCodePageOfTheTextComesFrom) {
    UseCLocale(); // DOS code page 437
    std::string statesRussian = ReadFixture("STATES.DB");
    statesRussian[0x29] = static_cast<char>(0xC0); // the Paradox Cyrillic driver's sort order
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(TOpenOptions&)> set;
        int codePage;
        TCodePageSource source;
    };
    const Case cases[] = {
        {"the header's code page word", Written(1254, OneText), nullptr, 1254, TCodePageSource::Header},
        {"no code page word: the language driver's name",
         Written(0,
                 [](ParadoxWriter& w) {
                     w.SetSortOrder(0xD5, "anturk");
                     OneText(w);
                 }),
         nullptr, 1254,
         TCodePageSource::LanguageDriver},
        {"a 3.x table's sort order of a driver with its own code page", statesRussian, nullptr, 866,
         TCodePageSource::SortOrder},
        {"a 3.x table of the 'ascii' driver: the locale's DOS code page", ReadFixture("STATES.DB"), nullptr, 437,
         TCodePageSource::Locale},
        {"no code page word, a driver of no known code page: the DOS code page given",
         Written(0,
                 [](ParadoxWriter& w) {
                     w.SetSortOrder(0x00, "unknown");
                     OneText(w);
                 }),
         [](TOpenOptions& o) { o.LocaleOemCodePage = 857; }, 857, TCodePageSource::Locale},
        {"the option wins over the header", Written(1254, OneText), [](TOpenOptions& o) { o.SourceCodePage = 850; },
         850, TCodePageSource::Option},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTable t;
        if (c.set) c.set(t.Options);
        OpenBytes(t, c.bytes);
        EXPECT_EQ(t.Reader()->CodePage(), c.codePage);
        EXPECT_EQ(t.Reader()->CodePageSource(), c.source);
    }
}

TEST(OpenOptions, TextAndNamesInTheTargetCharacterSetOrCodePage) {
    UseCLocale();
    // ROMAN8.db holds EB F8 BE F4: in HP Roman-8 S caron, one half, f hook,
    // pilcrow; in DOS code page 437 delta, degree, two box-drawing corners.
    struct Case {
        const char* what;
        std::function<void(TOpenOptions&)> set;
        std::string text;
        int codePage;
    };
    const Case cases[] = {
        {"UTF-8", [](TOpenOptions& o) { o.TargetCharset = "UTF-8"; }, "\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6", 65001},
        {"UTF-8 from 437",
         [](TOpenOptions& o) {
             o.TargetCharset = "utf-8";
             o.SourceCodePage = 437;
         },
         "\xCE\xB4\xC2\xB0\xE2\x95\x9B\xE2\x8C\xA0", 65001},
        {"code page 1251, which has only the pilcrow", [](TOpenOptions& o) { o.TargetCodePage = 1251; }, "???\xB6",
         1251},
        {"the locale's ANSI code page", [](TOpenOptions& o) { o.LocaleAnsiCodePage = 1252; }, "\x8A\xBD\x83\xB6",
         1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTable t;
        c.set(t.Options);
        PointAt(t, FixturePath("ROMAN8.db"));
        t.Open();
        EXPECT_EQ(t.Fields(0)->AsBytes(), c.text);
        EXPECT_EQ(t.AnsiCodePage(), c.codePage);
    }

    // Names too: "ŞEHİR" in 1254 is DE 45 48 DD 52.
    TTable t;
    t.Options.TargetCharset = "UTF-8";
    OpenBytes(t, Written(1254, [](ParadoxWriter& w) { w.AddField('A', 4, "\xDE" "EH\xDD" "R"); }));
    EXPECT_EQ(t.Fields(0)->FieldName(), "\xC5\x9E" "EH\xC4\xB0" "R");
}

TEST(OpenOptions, UnknownCodePagesAndCharacterSetsAreRefused) {
    UseCLocale();
    struct Case {
        std::function<void(TOpenOptions&)> set;
        const char* message;
    };
    const Case cases[] = {
        {[](TOpenOptions& o) { o.SourceCodePage = 12345; },
         "Table 'memory.db': unknown code page 12345 given for its text"},
        {[](TOpenOptions& o) { o.TargetCodePage = 12345; }, "Unknown code page 12345"},
        {[](TOpenOptions& o) { o.TargetCharset = "NO-SUCH-CHARSET"; }, "Unknown character set 'NO-SUCH-CHARSET'"},
    };
    const std::string bytes = Written(1252, OneText);
    for (const Case& c : cases) {
        TTable t;
        c.set(t.Options);
        try {
            OpenBytes(t, bytes);
            ADD_FAILURE() << c.message << ": opened";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(t.Active());
    }
}

// What the conversion could not carry is still there once the table is
// closed (an export run closes it before its caller reports), until the next open.
TEST(OpenOptions, ConversionCountsOutlastTheClose) {
    UseCLocale();
    // 0x81 is undefined in code page 1252; the euro sign 0x80 is not in 857.
    const std::string bytes = Written(1252, [](ParadoxWriter& w) {
        w.AddField('A', 8, "Text");
        w.AddRecord({"\x81" "a\x80\x80"});
    });
    TTable t;
    t.Options.TargetCharset = "IBM857";
    OpenBytes(t, bytes);
    EXPECT_EQ(t.Fields(0)->AsBytes(), "?a??");
    t.Close();
    EXPECT_EQ(t.ConversionCounts().Undefined, 1u);
    EXPECT_EQ(t.ConversionCounts().Unmappable, 2u);
    OpenBytes(t, bytes);
    EXPECT_FALSE(t.ConversionCounts().Any());
    t.Close();
    EXPECT_FALSE(t.ConversionCounts().Any());
}

// The second of two names that are the same but for letter case gets "_1";
// which letters pair up is the delivered code page's business.
TEST(OpenOptions, NamesEqualButForCase) {
    UseCLocale();
    struct Case {
        const char* what;
        std::string first, second;
        const char* charset; // target; "" for the locale's 1252
        std::string expected;
        bool equal;
    };
    const Case cases[] = {
        {"ASCII", "Name", "nAME", "", "Name:1:4 nAME_1:1:4", true},
        {"A and a with diaeresis in 1252", "\xC4rger", "\xE4RGER", "", "\xC4rger:1:4 \xE4RGER_1:1:4", true},
        {"E and e with acute in 1252", "Caf\xC9", "caf\xE9", "", "Caf\xC9:1:4 caf\xE9_1:1:4", true},
        {"a trailing space makes another name", "Name", "name ", "", "Name:1:4 name :1:4", false},
        {"ASCII into UTF-8", "Name", "NAME", "UTF-8", "Name:1:4 NAME_1:1:4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTable t;
        t.Options.TargetCharset = c.charset;
        OpenBytes(t, Written(1252, [&](ParadoxWriter& w) {
                      w.AddField('A', 4, c.first);
                      w.AddField('A', 4, c.second);
                  }));
        EXPECT_EQ(FieldList(t), c.expected);
        EXPECT_EQ(t.FindField(c.second), t.Fields(c.equal ? 0 : 1));
    }
}

} // namespace
} // namespace dorvek
