// Tables from the test writer: edges that the real tables do not show.
#include "TableTestSupport.h"

#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dorvek {
namespace {

using namespace testing;
using test::Level;
using test::ParadoxDay;
using test::ParadoxWriter;
using test::Value;

class WriterRoundTrip : public ::testing::TestWithParam<Level> {
protected:
    void SetUp() override { UseCLocale(); }
    void TearDown() override {
        table.Close();
        std::remove(path.c_str());
    }
    void OpenWritten() {
        PointAt(table, path);
        table.Open();
    }
    TField* F(const char* name) { return table.FieldByName(name); }
    std::string path = TempTablePath("roundtrip.db");
    TTable table;
};

// Every type, first a record of blanks, then one of values.
TEST_P(WriterRoundTrip, BlanksAndValuesOfEveryType) {
    ParadoxWriter w(path, GetParam());
    const struct {
        char type;
        int size;
        const char* name;
    } columns[] = {{'A', 20, "Alpha"}, {'D', 0, "Date"},  {'S', 0, "Short"}, {'I', 0, "Long"},   {'+', 0, "Auto"},
                   {'$', 0, "Money"},  {'N', 0, "Num"},   {'L', 0, "Bool"},  {'T', 0, "Time"},   {'@', 0, "Stamp"},
                   {'#', 2, "Bcd"},    {'Y', 8, "Bytes"}, {'M', 15, "Memo"}, {'B', 10, "Blob"},  {'F', 10, "Fmt"},
                   {'O', 10, "Ole"},   {'G', 10, "Graph"}};
    for (auto& c : columns) w.AddField(c.type, c.size, c.name);
    w.AddRecord(std::vector<Value>(std::size(columns)));
    w.AddRecord({"text", ParadoxDay(2018, 1, 1), 0, 0, 7, 12.5, -0.25, false, 0, 86400000.0 * ParadoxDay(2020, 2, 1),
                 "-0.05", std::string("\x01\x00\x02", 3), "memo", "b", "f", "o", "g"});
    w.Finish();
    OpenWritten();
    EXPECT_EQ(FieldList(table), "Alpha:1:20 Date:9:0 Short:2:0 Long:3:0 Auto:14:0 Money:7:0 Num:6:0 Bool:5:0 "
                                "Time:10:0 Stamp:11:0 Bcd:8:0 Bytes:12:8 Memo:16:0 Blob:15:0 Fmt:18:0 "
                                "Ole:19:0 Graph:17:0");
    for (int i = 0; i < table.FieldCount(); ++i) {
        TField* f = table.Fields(i);
        EXPECT_TRUE(f->IsNull()) << f->FieldName();
        EXPECT_EQ(f->AsInteger(), 0) << f->FieldName();
        EXPECT_EQ(f->AsFloat(), 0) << f->FieldName();
        EXPECT_EQ(f->AsDateTime(), 0) << f->FieldName();
        EXPECT_FALSE(f->AsBoolean()) << f->FieldName();
        if (f->DataType() == ftBytes)
            EXPECT_EQ(f->AsBytes(), std::string(8, '\0')); // bytes are always Size bytes
        else
            EXPECT_EQ(f->AsBytes(), "") << f->FieldName();
    }
    table.Next();
    for (int i = 0; i < table.FieldCount(); ++i) EXPECT_FALSE(table.Fields(i)->IsNull()) << table.Fields(i)->FieldName();
    EXPECT_EQ(F("Alpha")->AsBytes(), "text");
    EXPECT_EQ(F("Date")->AsDateTime(), 43101);
    EXPECT_EQ(F("Short")->AsInteger(), 0); // a real zero is stored as 80 00, not blank
    EXPECT_EQ(F("Long")->AsInteger(), 0);
    EXPECT_EQ(F("Auto")->AsInteger(), 7);
    EXPECT_EQ(F("Money")->AsFloat(), 12.5);
    EXPECT_EQ(F("Num")->AsFloat(), -0.25);
    EXPECT_FALSE(F("Bool")->AsBoolean());
    EXPECT_EQ(F("Time")->AsDateTime(), 0); // midnight, not blank
    EXPECT_EQ(F("Stamp")->AsDateTime(), 43862);
    EXPECT_EQ(F("Bcd")->AsBytes(), "-0.05");
    EXPECT_DOUBLE_EQ(F("Bcd")->AsFloat(), -0.05);
    EXPECT_EQ(F("Bytes")->AsBytes(), std::string("\x01\x00\x02\0\0\0\0\0", 8));
}

TEST_P(WriterRoundTrip, ExtremeIntegersAndDoubles) {
    ParadoxWriter w(path, GetParam());
    w.AddField('S', "S");
    w.AddField('I', "I");
    w.AddField('N', "N");
    w.AddRecord({32767, 2147483647, 1.7976931348623157e308});
    w.AddRecord({-32767, -2147483647, -4.9e-324});
    w.AddRecord({-32768, -2147483647LL - 1, -0.0}); // the minimum values are the blank pattern
    w.Finish();
    OpenWritten();
    EXPECT_EQ(F("S")->AsInteger(), 32767);
    EXPECT_EQ(F("I")->AsInteger(), 2147483647);
    EXPECT_EQ(F("N")->AsFloat(), 1.7976931348623157e308);
    table.Next();
    EXPECT_EQ(F("S")->AsInteger(), -32767);
    EXPECT_EQ(F("I")->AsInteger(), -2147483647);
    EXPECT_EQ(F("N")->AsFloat(), -4.9e-324);
    table.Next();
    EXPECT_TRUE(F("S")->IsNull());
    EXPECT_TRUE(F("I")->IsNull());
    EXPECT_FALSE(F("N")->IsNull());
    EXPECT_EQ(F("N")->AsFloat(), 0.0);
}

TEST_P(WriterRoundTrip, DatesAtTheEdgesOfTheCalendar) {
    ParadoxWriter w(path, GetParam());
    w.AddField('D', "D");
    w.AddField('@', "TS");
    w.AddField('T', "T");
    const double ms = 86400000.0;
    struct Row {
        Value date, stamp, time;
        double expectedDate, expectedStamp, expectedTime; // NAN: blank
    };
    const Row rows[] = {
        {ParadoxDay(1, 1, 1), ParadoxDay(1, 1, 1) * ms, 0, -693593, -693593, 0},
        {ParadoxDay(1899, 12, 29), ParadoxDay(1899, 12, 29) * ms + ms / 4, ms / 4, -1, -1.25, 0.25},
        {ParadoxDay(1899, 12, 30), ParadoxDay(1899, 12, 30) * ms + ms / 2, 86399999, 0, 0.5, 86399999 / ms},
        {ParadoxDay(1900, 3, 1), ParadoxDay(1900, 3, 1) * ms, 1000, 61, 61, 1000 / ms},
        {ParadoxDay(9999, 12, 31), ParadoxDay(9999, 12, 31) * ms, 43200000, 2958465, 2958465, 0.5},
        // Out of range: day 0 and below, past 9999-12-31, a time of a day or more.
        {Value::Raw("\x7F\xFF\xFE\x92"), -366 * ms, 86400000, NAN, NAN, NAN},
        {ParadoxDay(10000, 1, 1), ParadoxDay(10000, 1, 1) * ms, -1, NAN, NAN, NAN},
    };
    for (const Row& r : rows) w.AddRecord({r.date, r.stamp, r.time});
    w.Finish();
    OpenWritten();
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(F("D")->IsNull(), std::isnan(r.expectedDate));
        EXPECT_EQ(F("TS")->IsNull(), std::isnan(r.expectedStamp));
        EXPECT_EQ(F("T")->IsNull(), std::isnan(r.expectedTime));
        if (!std::isnan(r.expectedDate)) {
            EXPECT_EQ(F("D")->AsDateTime(), r.expectedDate);
            EXPECT_DOUBLE_EQ(F("TS")->AsDateTime(), r.expectedStamp);
            EXPECT_DOUBLE_EQ(F("T")->AsDateTime(), r.expectedTime);
        }
        table.Next();
    }
}

TEST_P(WriterRoundTrip, ManyBlocksInTableOrder) {
    ParadoxWriter w(path, GetParam(), 1);
    w.AddField('A', 100, "Text");
    w.AddField('I', "Number");
    const int count = 1000; // 9 records of 104 bytes to a 1 KB block: 112 blocks
    for (int i = 1; i <= count; ++i) w.AddRecord({"row " + std::to_string(i), i});
    w.Finish();
    OpenWritten();
    EXPECT_EQ(table.RecordCount(), count);
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++n;
        ASSERT_EQ(table.RecNo(), n);
        ASSERT_EQ(F("Number")->AsInteger(), n);
        ASSERT_EQ(F("Text")->AsBytes(), "row " + std::to_string(n));
    }
    EXPECT_EQ(n, count);
    EXPECT_EQ(table.Reader()->BlocksPresent(), 112u);
}

TEST_P(WriterRoundTrip, EmptyTable) {
    ParadoxWriter w(path, GetParam());
    w.AddField('A', 10, "Name");
    w.Finish();
    OpenWritten();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), 0);
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(F("Name")->IsNull());
    EXPECT_EQ(F("Name")->AsBytes(), "");
}

// The key is the first fields: file type 0 and their count at 0x23.
TEST_P(WriterRoundTrip, KeyedTableNamesItsKeyFields) {
    ParadoxWriter w(path, GetParam());
    w.AddField('I', "Id");
    w.AddField('A', 4, "Part");
    w.AddField('A', 4, "Rest");
    w.SetPrimaryKeyFields(2);
    w.AddRecord({1, "a", "x"});
    w.Finish();
    OpenWritten();
    ASSERT_NE(table.Facts(), nullptr);
    EXPECT_TRUE(table.Facts()->Indexed);
    EXPECT_EQ(table.Facts()->PrimaryKeyFields, 2);
    EXPECT_EQ(table.Facts()->HeaderRecords, 1u);
    EXPECT_TRUE(F("Id")->Facts().Key);
    EXPECT_TRUE(F("Part")->Facts().Key);
    EXPECT_FALSE(F("Rest")->Facts().Key);
    EXPECT_EQ(F("Part")->AsBytes(), "a");
}

TEST_P(WriterRoundTrip, EndOfTableKeepsTheLastRecordCurrent) {
    ParadoxWriter w(path, GetParam());
    w.AddField('I', "N");
    w.SetRecordsPerBlock(2);
    for (int i = 1; i <= 4; ++i) w.AddRecord({i});
    w.Finish();
    OpenWritten();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 1);
    for (int i = 0; i < 3; ++i) table.Next();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 4);
    for (int i = 0; i < 2; ++i) {
        table.Next();
        EXPECT_TRUE(table.Eof());
        EXPECT_EQ(table.RecNo(), 4);
        EXPECT_EQ(F("N")->AsInteger(), 4);
    }
    table.First();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(F("N")->AsInteger(), 1);
}

TEST_P(WriterRoundTrip, TextStopsAtTheFirstZeroOrFillsTheField) {
    ParadoxWriter w(path, GetParam());
    w.AddField('A', 5, "T");
    w.AddRecord({"ABCDE"});
    w.AddRecord({"ab  "});
    w.AddRecord({Value::Raw(std::string("x\0yz", 4))});
    w.Finish();
    OpenWritten();
    EXPECT_EQ(F("T")->AsBytes(), "ABCDE");
    EXPECT_EQ(F("T")->DisplayWidth(), 5);
    table.Next();
    EXPECT_EQ(F("T")->AsBytes(), "ab  ");
    table.Next();
    EXPECT_EQ(F("T")->AsBytes(), "x");
}

TEST_P(WriterRoundTrip, BcdRoundsToFifteenDigits) {
    ParadoxWriter w(path, GetParam());
    w.AddField('#', 0, "Whole");
    w.AddField('#', 30, "Fine");
    w.AddRecord({"99999999999999999999999999999999", "0.000000000000000000000000000001"});
    w.AddRecord({"123456789012345678", "-1.00000000000000049"});
    w.AddRecord({"-0", "-0.0"});
    w.Finish();
    OpenWritten();
    const char* expected[3][2] = {{"100000000000000000000000000000000", "0.000000000000000000000000000001"},
                                  {"123456789012346000", "-1"},
                                  {"0", "0"}};
    for (auto& row : expected) {
        EXPECT_EQ(F("Whole")->AsBytes(), row[0]);
        EXPECT_EQ(F("Fine")->AsBytes(), row[1]);
        table.Next();
    }
}

// The in-record part of a large object: leader, then location, length and
// modification number (little-endian), for the .MB reader to follow.
TEST_P(WriterRoundTrip, LargeObjectFieldsGiveTheirLeaderAndPointer) {
    ParadoxWriter w(path, GetParam());
    const char types[] = {'M', 'B', 'F', 'O', 'G'};
    for (char type : types) w.AddField(type, 15, std::string(1, type));
    // Offset 0x3000 of the .MB, slot 2; 555 bytes; modification 7.
    const std::string stored = std::string("hello") + std::string("\x02\x30\x00\x00" "\x2B\x02\x00\x00" "\x07\x00", 10);
    w.AddRecord(std::vector<Value>(5, Value::Raw(stored)));
    w.AddRecord({"memo", nullptr, "", "o", "g"});
    w.Finish();
    OpenWritten();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(types[i]);
        const auto* f = dynamic_cast<const TBlobField*>(table.Fields(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Code(), 0x0C + i);
        EXPECT_EQ(f->Width(), 15);
        EXPECT_EQ(f->Stored(), stored);
        const TBlobPointer p = f->Pointer();
        EXPECT_EQ(p.leader, "hello");
        EXPECT_EQ(p.location, 0x3002u);
        EXPECT_EQ(p.length, 555u);
        EXPECT_EQ(p.modification, 7u);
        EXPECT_FALSE(f->IsNull());
    }
    table.Next();
    // The writer keeps short values in the leader alone: location 0.
    const auto* memo = dynamic_cast<const TBlobField*>(F("M"));
    EXPECT_EQ(memo->Pointer().leader, std::string("memo\0", 5));
    EXPECT_EQ(memo->Pointer().location, 0u);
    EXPECT_EQ(memo->Pointer().length, 4u);
    for (const char* blank : {"B", "F"}) {
        EXPECT_TRUE(F(blank)->IsNull()) << blank;
        EXPECT_EQ(dynamic_cast<const TBlobField*>(F(blank))->Pointer().length, 0u);
    }
    EXPECT_FALSE(F("O")->IsNull());
}

INSTANTIATE_TEST_SUITE_P(Levels, WriterRoundTrip, ::testing::Values(Level::V4, Level::V7),
                         [](const auto& info) { return info.param == Level::V4 ? "Paradox4" : "Paradox7"; });

class FieldNames : public ::testing::Test {
protected:
    void TearDown() override {
        table.Close();
        std::remove(path.c_str());
    }
    std::string path = TempTablePath("names.db");
    TTable table;
};

TEST_F(FieldNames, RepeatedNamesGetTheSmallestFreeNumber) {
    UseCLocale();
    ParadoxWriter w(path, Level::V7);
    for (const char* name : {"Name", "NAME", "name_1", "Name", "Other"}) w.AddField('A', 4, name);
    w.Finish();
    PointAt(table, path);
    table.Open();
    EXPECT_EQ(FieldList(table), "Name:1:4 NAME_1:1:4 name_1_1:1:4 Name_2:1:4 Other:1:4");
    EXPECT_EQ(table.FindField("nAmE_2"), table.Fields(3));
    EXPECT_EQ(table.FindField("name"), table.Fields(0));
    EXPECT_EQ(table.FindField("missing"), nullptr);
    EXPECT_THROW(table.FieldByName("missing"), EDatabaseError);
    EXPECT_THROW(table.Fields(5), EDatabaseError);
}

// A name already made gets "_" and the smallest number from 1 up whose name
// is still free among the names made so far, letter case ignored; a name made
// that way is taken for every later field, whatever its own name.
TEST(FieldNameSuffixes, SmallestNumberFreeAmongTheNamesMadeSoFar) {
    UseCLocale();
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string expected;
        const char* charset = ""; // target; "" for the locale's 1252
        int emptyColumn = -1;     // a text column of length 0: no field, no name
    };
    std::vector<std::string> twelve(12, "A");
    twelve.push_back("A_1");
    twelve.push_back("A_11");
    const Case cases[] = {
        {"three of one name", {"A", "A", "A"}, "A A_1 A_2"},
        {"letter case ignored", {"A", "a", "A"}, "A a_1 A_2"},
        {"a literal A_1 first", {"A_1", "A", "A"}, "A_1 A A_2"},
        {"a literal A_1 after A_1 was made", {"A", "A", "A_1"}, "A A_1 A_1_1"},
        {"a gap below a literal A_2", {"A", "A_2", "A", "A", "A"}, "A A_2 A_1 A_3 A_4"},
        {"a_1 and A_1 are one name", {"A", "A", "a_1", "A_1"}, "A A_1 a_1_1 A_1_2"},
        {"two bases side by side", {"A_1", "A_1", "A", "A", "A_1"}, "A_1 A_1_1 A A_2 A_1_2"},
        {"a made name met again", {"A", "A", "A_1", "A_1_1"}, "A A_1 A_1_1 A_1_1_1"},
        {"numbers past 9", twelve, "A A_1 A_2 A_3 A_4 A_5 A_6 A_7 A_8 A_9 A_10 A_11 A_1_1 A_11_1"},
        {"a trailing underscore", {"A_", "A", "A", "A_"}, "A_ A A_1 A__1"},
        {"E with acute in 1252", {"\xC9", "\xE9", "\xC9_1"}, "\xC9 \xE9_1 \xC9_1_1"},
        {"E with acute into UTF-8: ASCII letters alone fold",
         {"\xC9", "\xE9", "e", "E"},
         "\xC3\x89 \xC3\xA9 e E_1",
         "UTF-8"},
        {"a column of length 0 takes no name", {"A", "A", "A"}, "A A_1", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTable t;
        t.Options.TargetCharset = c.charset;
        OpenBytes(t, WrittenTable(Level::V7, 2, 1252, [&](ParadoxWriter& w) {
                      for (std::size_t i = 0; i < c.names.size(); ++i)
                          w.AddField('A', static_cast<int>(i) == c.emptyColumn ? 0 : 2, c.names[i]);
                  }));
        std::string names;
        for (int i = 0; i < t.FieldCount(); ++i) names += (i ? " " : "") + t.Fields(i)->FieldName();
        EXPECT_EQ(names, c.expected);
    }
}

// The most one-byte fields a header can describe (a 3.0 header of 65,451
// bytes), all of one name: every field gets its own number.
TEST(FieldNameSuffixes, EightThousandFieldsOfOneName) {
    UseCLocale();
    constexpr int kFields = 8160;
    std::vector<Value> first, second;
    for (int i = 0; i < kFields; ++i) {
        first.emplace_back(std::string(1, static_cast<char>('a' + i % 26)));
        second.emplace_back(std::string(1, static_cast<char>('0' + i % 10)));
    }
    const std::string bytes = WrittenTable(Level::V3, 16, 1252, [&](ParadoxWriter& w) {
        for (int i = 0; i < kFields; ++i) w.AddField('A', 1, "A");
        w.AddRecord(first);
        w.AddRecord(second);
    });
    ASSERT_EQ(bytes.size(), 65451u + 16384u);
    TTable t;
    OpenBytes(t, bytes);
    ASSERT_EQ(t.FieldCount(), kFields);
    EXPECT_EQ(t.Fields(0)->FieldName(), "A");
    EXPECT_EQ(t.Fields(1)->FieldName(), "A_1");
    EXPECT_EQ(t.Fields(4711)->FieldName(), "A_4711");
    EXPECT_EQ(t.Fields(kFields - 1)->FieldName(), "A_8159");
    EXPECT_EQ(t.FindField("a_8159"), t.Fields(kFields - 1));
    EXPECT_EQ(t.FindField("A_8160"), nullptr);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Fields(0)->AsBytes(), "a");
    EXPECT_EQ(t.Fields(kFields - 1)->AsBytes(), std::string(1, 'a' + (kFields - 1) % 26));
    t.Next();
    EXPECT_EQ(t.Fields(4711)->AsBytes(), "1");
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.CountWarning(), "");
}

TEST_F(FieldNames, NamesAreConvertedAndComparedInTheAnsiCodePage) {
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    // DOS Turkish 857: "KIŞI" = 4B 49 9E 49, "kişi" = 6B 69 9F 69.
    ParadoxWriter w(path, Level::V7, 2, 857);
    w.AddField('A', 4, "KI\x9EI");
    w.AddField('A', 4, "ki\x9Fi");
    w.AddField('A', 4, "k\x8D\x9F\x8D"); // kışı, dotless i
    w.AddRecord({"\x9E\x9F", "", ""});
    w.Finish();
    PointAt(table, path);
    table.Open();
    // In 1254: Ş = DE, ş = FE, ı = FD.
    EXPECT_EQ(FieldList(table), "KI\xDEI:1:4 ki\xFEi_1:1:4 k\xFD\xFE\xFD_2:1:4");
    EXPECT_EQ(table.FindField("k\xDD\xDE\xDD"), table.Fields(0)); // KİŞİ, dotted capitals
    EXPECT_EQ(table.Fields(0)->AsBytes(), "\xDE\xFE");
}

} // namespace
} // namespace dorvek
