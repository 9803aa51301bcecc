// The export run through the engine's table source on tables written by the
// test writer.

#include "Dots.h"
#include "TempDir.h"
#include "engine/Table.h"
#include "export/ExportRun.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace dorvek;
using namespace dorvek::test;

namespace {

// Keeps the positions a run reports instead of showing them. The percentage passed in is ignored;
// the list holds Progress() as it stands at each call, so a test sees both the values and how
// often a change was reported.
struct QuietGauge : TCustomGauge {
    std::vector<int> positions;
    void PercentChanged(int) override { positions.push_back(Progress()); }
};

// Runs one export on a table that lives only for this call, and checks that the run leaves it
// inactive whether or not it succeeded. The result is returned for the caller to assert on,
// because ASSERT_ macros work only in functions that return void.
bool Export(const TempDir& dir, const std::string& table, const std::string& target,
            const TFormatSettings& settings, QuietGauge& bar) {
    TTable t;
    t.DatabaseName = dir.path().string() + "/";
    t.TableName = table;
    TNoCursor screen;
    bool result = ExportTable(t, target, bar, screen, settings);
    EXPECT_FALSE(t.Active());
    return result;
}

} // namespace

TEST(TableExport, WorkedExampleByteForByte) {
    // Both file levels must give the same bytes; the level is added to the failure text to tell
    // them apart.
    for (Level level : {Level::V4, Level::V7}) {
        TempDir dir;
        {
            ParadoxWriter w(dir / "example.db", level);
            w.AddField('+', "ID");
            w.AddField('A', 12, "PRODUCT");
            w.AddField('A', 3, "UNIT");
            // IN_STOCK, and PHOTO further down, have values in the first record but get no column
            // in the expected file.
            w.AddField('L', "IN_STOCK");
            w.AddField('D', "ADDED");
            w.AddField('N', "PRICE");
            w.AddField('S', "WAREHOUSE_NO");
            w.AddField('G', 20, "PHOTO");
            w.AddRecord({1, "Pencil", "pcs", true, ParadoxDay(1999, 3, 5), 12.5, 3, "a picture"});
            // A null becomes a blank cell of full width. 1.0 / 3 is written with 15 digits, 17
            // characters in all, and is kept whole although its column is only 10 wide.
            w.AddRecord({2, Value::Null(), Value::Null(), false, Value::Null(), 1.0 / 3, -1, Value::Null()});
            w.AddRecord({3, "Notebook, A4", "box", true, ParadoxDay(1998, 11, 17), 1.5e20, 0, Value::Null()});
            w.Finish();
        }
        TFormatSettings s;
        s.ShortDateFormat = "dd.mm.yyyy";
        s.DecimalSeparator = ".";
        QuietGauge bar;
        ASSERT_TRUE(Export(dir, "example.db", dir / "example.csv", s, bar));
        // Headers are cut to the column's width and values are not: UNIT over a text field of size
        // 3 becomes UNI, and WAREHOUSE_NO over a number's 10 characters becomes WAREHOUSE_.
        EXPECT_EQ(ReadFile(dir / "example.csv"),
                  Dots("ID········,PRODUCT·····,UNI,ADDED·····,PRICE·····,WAREHOUSE_\r\n"
                       "1·········,Pencil······,pcs,05.03.1999,12.5······,3·········\r\n"
                       "2·········,············,···,··········,0.333333333333333,-1········\r\n"
                       "3·········,Notebook,·A4,box,17.11.1998,1.5E20····,0·········\r\n"))
            << static_cast<int>(level);
        EXPECT_EQ(bar.MaxValue(), 3);
        // Position 1 brings no report, and the closing 0 shows that the gauge is set back after
        // the last record.
        EXPECT_EQ(bar.positions, (std::vector<int>{2, 3, 0}));
    }
}

TEST(TableExport, EveryExportableTypeAndItsEdges) {
    TempDir dir;
    {
        ParadoxWriter w(dir / "types.db", Level::V7);
        w.AddField('S', "SMALL");
        w.AddField('I', "LONGINT");
        w.AddField('N', "NUM");
        w.AddField('T', "CLOCK");
        w.AddField('@', "STAMP");
        w.AddField('Y', 4, "RAW");
        w.AddField('A', 1, "X");
        // This field and the two after it hold values in the first record, yet the expected header
        // ends at X: money, BCD and memo fields get no column.
        w.AddField('$', "MONEY");
        w.AddField('#', 2, "BCD");
        w.AddField('M', 15, "NOTE");
        // Time stamps are given in milliseconds: the day number times the 86400000 of a day. A
        // clock value is the milliseconds since midnight, so 9:05:07 is 32707 * 1000. The first
        // record's stamp is an exact midnight and shows the date alone.
        const double day = ParadoxDay(2026, 3, 5) * 86400000.0;
        // -32768 and -2147483648 are stored as all zero bytes: the format's blank.
        w.AddRecord({-32767, -2147483647, 3.5, (9 * 3600 + 5 * 60 + 7) * 1000, day,
                     Value::Raw(std::string("\0\x01,\n", 4)), "y", 1.25, "1.23", "memo"});
        // The 0 for CLOCK is midnight, not a null, and must come out as 12:00:00 am.
        w.AddRecord({32767, 2147483647, -0.5, 0, day + (14 * 3600 + 5 * 60) * 1000.0,
                     Value::Null(), Value::Null(), Value::Null(), Value::Null(), Value::Null()});
        w.Finish();
    }
    TFormatSettings s; // the C locale
    QuietGauge bar;
    // The target has no extension, so the run adds .Csv, the name read back below.
    ASSERT_TRUE(Export(dir, "types.db", dir / "types", s, bar));
    // Raw bytes go out as they are, without quotes: the zero byte, the comma and the line feed
    // stay in the cell, and six blanks fill it to 10. The explicit length 4 is needed because a
    // plain C string would end at the zero byte.
    EXPECT_EQ(ReadFile(dir / "types.Csv"),
              Dots("SMALL·····,LONGINT···,NUM·······,CLOCK·····,STAMP·····,RAW·······,X\r\n"
                   "-32767····,-2147483647,3.5·······,9:05:07 am,3/5/26····,") +
                  std::string("\0\x01,\n", 4) +
                  Dots("······,y\r\n"
                       "32767·····,2147483647,-0.5······,12:00:00 am,3/5/26 2:05:00 pm,··········,·\r\n"));
}

// The table makes a repeated name unique (letter case ignored), so every
// column is found as itself and keeps its own values.
TEST(TableExport, TwoNamesEqualButForCaseKeepTheirOwnColumns) {
    TempDir dir;
    {
        ParadoxWriter w(dir / "case.db", Level::V7);
        w.AddField('A', 8, "Name");
        w.AddField('A', 8, "NAME");
        // The number added to a repeated name goes on counting, so the second is NAME_1 and the
        // third name_2, each in its own letter case.
        w.AddField('S', "name");
        w.AddRecord({"one", "two", 3});
        w.Finish();
    }
    QuietGauge bar;
    ASSERT_TRUE(Export(dir, "case.db", dir / "case.csv", TFormatSettings(), bar));
    EXPECT_EQ(ReadFile(dir / "case.csv"), Dots("Name····,NAME_1··,name_2····\r\n"
                                               "one·····,two·····,3·········\r\n"));
}

// A header count of 2^31 or more is damage: the run goes by the records the
// blocks hold, writes them all, and the table says what did not add up.
TEST(TableExport, AHeaderCountBeyondAnyIntWritesEveryRecord) {
    // Both counts have the top bit set; read as a signed 32-bit number they would be -2147483648
    // and -1.
    for (std::uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        TempDir dir;
        {
            ParadoxWriter w(dir / "counted.db", Level::V7);
            w.AddField('A', 4, "NAME");
            // Five records at two to a block need three blocks, so the true count has to be added
            // up over several.
            w.SetRecordsPerBlock(2);
            for (const char* name : {"r1", "r2", "r3", "r4", "r5"}) w.AddRecord({name});
            w.Finish();
        }
        {
            // Opening for both reading and writing keeps the finished file's contents, so only the
            // four count bytes at offset 6 change. They go in lowest byte first: 0x80000000 is
            // stored as 00 00 00 80.
            std::fstream f(dir / "counted.db", std::ios::in | std::ios::out | std::ios::binary);
            const char bytes[4] = {static_cast<char>(count), static_cast<char>(count >> 8),
                                   static_cast<char>(count >> 16), static_cast<char>(count >> 24)};
            f.seekp(0x06);
            f.write(bytes, 4);
        }
        // The table is a local here because its CountWarning is read after the run; the one in
        // Export is gone when that call returns.
        TTable t;
        t.DatabaseName = dir.path().string() + "/";
        t.TableName = "counted.db";
        TNoCursor screen;
        QuietGauge bar;
        ASSERT_TRUE(ExportTable(t, dir / "counted.csv", bar, screen, TFormatSettings())) << count;
        EXPECT_EQ(ReadFile(dir / "counted.csv"), Dots("NAME\r\nr1··\r\nr2··\r\nr3··\r\nr4··\r\nr5··\r\n"));
        EXPECT_EQ(bar.MaxValue(), 5);
        EXPECT_EQ(bar.positions, (std::vector<int>{2, 3, 4, 5, 0}));
        EXPECT_EQ(t.CountWarning(), "Table '" + (dir / "counted.db") + "': the header counts " +
                                        std::to_string(count) + " records, but its blocks hold 5");
    }
}

// Into a double-byte code page a converted string can take twice its field's
// size: its cell keeps all of it, like any text longer than its width.
TEST(TableExport, AStringLongerOnceConvertedIsKeptWhole) {
    TempDir dir;
    {
        ParadoxWriter w(dir / "wide.db", Level::V7, 2, 1252);
        w.AddField('A', 4, "NAME");
        w.AddField('S', "N");
        w.AddRecord({"\xE9\xE9\xE9\xE9", 1}); // four e acute, A8 A6 each in code page 936
        w.AddRecord({"ab", 2});
        w.AddRecord({"x\xE9", 3});
        w.Finish();
    }
    TTable t;
    t.DatabaseName = dir.path().string() + "/";
    t.TableName = "wide.db";
    // The file's text is in code page 1252, where E9 takes one byte. In 936 it takes two, so the
    // first name grows from 4 bytes to 8 while its column stays 4 wide.
    t.Options.TargetCodePage = 936;
    TNoCursor screen;
    QuietGauge bar;
    ASSERT_TRUE(ExportTable(t, dir / "wide.csv", bar, screen, TFormatSettings()));
    // Padding is measured on the converted bytes: x and one e acute make 3, so a single blank
    // fills the cell.
    EXPECT_EQ(ReadFile(dir / "wide.csv"), Dots("NAME,N·········\r\n"
                                               "\xA8\xA6\xA8\xA6\xA8\xA6\xA8\xA6,1·········\r\n"
                                               "ab··,2·········\r\n"
                                               "x\xA8\xA6·,3·········\r\n"));
}
