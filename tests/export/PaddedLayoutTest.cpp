/*
 * Checks the text of header and record lines byte by byte, with tables that cover the exportable
 * and the skipped field types. The free functions give single cells and lines without a line end;
 * the tests with TPaddedLayout go through Begin and the Append calls as an export does and get CR
 * LF as well. Column widths come from the table at Begin, so Begin has to precede the lines, while
 * the values are read from the table's current record.
 */
#include "Dots.h"
#include "FakeTable.h"
#include "export/PaddedLayout.h"

#include <gtest/gtest.h>

using namespace dorvek;
using namespace dorvek::test;

namespace {

// IN_STOCK and PHOTO have types that are not exported, so they leave neither a cell nor a comma.
// The second record is null wherever a blank cell is wanted.
FakeTable WorkedExample() {
    FakeTable t({{"ID", ftAutoInc}, {"PRODUCT", ftString, 12}, {"UNIT", ftString, 3},
                 {"IN_STOCK", ftBoolean}, {"ADDED", ftDate}, {"PRICE", ftFloat},
                 {"WAREHOUSE_NO", ftSmallint}, {"PHOTO", ftGraphic}});
    // 5 March 1999 and 17 November 1998 as day numbers from 30 December 1899.
    t.AddRecord({std::int64_t{1}, std::string("Pencil"), std::string("pcs"), std::int64_t{1}, 36224.0,
                 12.5, std::int64_t{3}, std::string("picture")});
    t.AddRecord({std::int64_t{2}, std::nullopt, std::nullopt, std::int64_t{0}, std::nullopt, 1.0 / 3,
                 std::int64_t{-1}, std::nullopt});
    t.AddRecord({std::int64_t{3}, std::string("Notebook, A4"), std::string("box"), std::int64_t{1},
                 36116.0, 1.5e20, std::int64_t{0}, std::nullopt});
    return t;
}

} // namespace

TEST(Layout, WorkedExample) {
    FakeTable t = WorkedExample();
    t.Open();
    TFormatSettings s;
    s.ShortDateFormat = "dd.mm.yyyy";
    s.DecimalSeparator = ".";
    // Names are cut to the column width: UNIT has a string size of 3 and becomes "UNI", and
    // WAREHOUSE_NO loses two letters at the 10 bytes of a number column.
    EXPECT_EQ(HeaderLine(t), Dots("ID········,PRODUCT·····,UNI,ADDED·····,PRICE·····,WAREHOUSE_"));
    t.First();
    EXPECT_EQ(RecordLine(t, s), Dots("1·········,Pencil······,pcs,05.03.1999,12.5······,3·········"));
    t.Next();
    // Values are not cut as names are: 0.333333333333333 has 17 characters and pushes the rest of
    // the line to the right. The null date gives 10 spaces.
    EXPECT_EQ(RecordLine(t, s), Dots("2·········,············,···,··········,0.333333333333333,-1········"));
    t.Next();
    // "Notebook, A4" fills its 12 bytes exactly, and its comma is written without quotes, so a
    // reader has to go by widths and not by commas.
    EXPECT_EQ(RecordLine(t, s), Dots("3·········,Notebook,·A4,box,17.11.1998,1.5E20····,0·········"));
}

TEST(Layout, CellsFindTheirFieldByNameInAnyCase) {
    FakeTable t = WorkedExample();
    t.Open();
    t.First();
    TFormatSettings s;
    // The name asked for only finds the field; the text written is the table's own spelling.
    EXPECT_EQ(HeaderCell(t, "warehouse_no"), "WAREHOUSE_");
    EXPECT_EQ(ValueCell(t, "product", s), Dots("Pencil······"));
    // An unknown name raises an error, whereas a null value merely gives spaces.
    EXPECT_THROW(ValueCell(t, "NOPE", s), EDatabaseError);
}

TEST(Layout, NoExportableFieldGivesEmptyLines) {
    // None of these five types gets a column, although the record below holds a value for each of
    // them.
    FakeTable t({{"L", ftBoolean}, {"M", ftMemo}, {"C", ftCurrency}, {"B", ftBCD}, {"V", ftVarBytes}});
    t.AddRecord({std::int64_t{1}, std::string("x"), 1.0, std::string("1"), std::string("y")});
    t.Open();
    t.First();
    EXPECT_EQ(HeaderLine(t), "");
    EXPECT_EQ(RecordLine(t, TFormatSettings()), "");
}

TEST(Layout, HeaderCutsAndPadsRecordCellsOnlyPad) {
    FakeTable t({{"NAME", ftString, 1}, {"CODE", ftString, 4}, {"A_LONG_NAME_HERE", ftInteger},
                 {"EXACTLYTEN", ftWord}, {"B4", ftBytes, 4}, {"B16", ftBytes, 16}, {"F", ftFloat},
                 {"TXT", ftString, 20}});
    // INT_MIN is spelled as a subtraction because 2147483648 does not fit an int. The binary value
    // needs its explicit length of 4, as its first byte is NUL and would otherwise end the string.
    t.AddRecord({std::string("x"), std::string("ab"), std::int64_t{-2147483647 - 1}, std::int64_t{65535},
                 std::string("\0\x01,\n", 4), std::string("0123456789abcdef"), 3.5,
                 std::string("a,\"b\"\r\nc")});
    t.AddRecord({std::nullopt, std::nullopt, std::int64_t{0}, std::int64_t{0}, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt});
    t.Open();
    t.First();
    TFormatSettings s;
    s.DecimalSeparator = ",";
    // A number or binary column is at least 10 bytes wide, so B4 gets 10 and B16 its 16. A string
    // column has exactly its size, even if that is 1.
    EXPECT_EQ(HeaderLine(t), Dots("N,CODE,A_LONG_NAM,EXACTLYTEN,B4········,B16·······,F·········,TXT·················"));
    // -2147483648 has 11 characters and overruns its column by one. Quotes and line breaks inside
    // TXT go out as they are: its 8 bytes are followed by 12 spaces.
    EXPECT_EQ(RecordLine(t, s), Dots("x,ab··,-2147483648,65535·····,") + std::string("\0\x01,\n", 4) +
                                    Dots("······,0123456789abcdef,3,5·······,a,\"b\"\r\nc············"));
    t.Next();
    // A null binary value is blank over the whole column width, 10 and 16 bytes here.
    EXPECT_EQ(RecordLine(t, s), Dots("·,····,0·········,0·········,··········,················,··········,····················"));
}

// As a run sees it: nothing before the first line, always a header line, and
// every line appended to what is there, with CR LF after it.
TEST(Layout, PaddedLinesThroughTheLayoutInterface) {
    FakeTable t({{"ID", ftAutoInc}, {"L", ftBoolean}, {"NAME", ftString, 3}});
    t.AddRecord({std::int64_t{1}, std::int64_t{1}, std::string("ab")});
    t.AddRecord({std::int64_t{2}, std::int64_t{0}, std::nullopt});
    t.Open();
    TFormatSettings s;
    TPaddedLayout padded(s);
    TLineLayout& layout = padded;
    layout.Begin(t);
    // Text that is already there, to show that each call appends and does not start the string
    // afresh.
    std::string all = "<";
    layout.AppendPreamble(all);
    EXPECT_TRUE(layout.AppendHeaderLine(all));
    for (t.First(); !t.Eof(); t.Next()) layout.AppendRecordLine(all);
    // The boolean column between ID and NAME leaves no empty cell and no second comma.
    EXPECT_EQ(all, Dots("<ID········,NAM\r\n1·········,ab·\r\n2·········,···\r\n"));
}

// One layout serves one run after another: each Begin takes the columns of
// its own table.
TEST(Layout, EachBeginTakesTheColumnsOfItsTable) {
    FakeTable first = WorkedExample();
    FakeTable second({{"X", ftString, 2}, {"L", ftBoolean}, {"Y", ftSmallint}});
    second.AddRecord({std::string("ab"), std::int64_t{1}, std::int64_t{-7}});
    first.Open();
    second.Open();
    second.First();
    TFormatSettings s;
    TPaddedLayout layout(s);
    layout.Begin(first);
    // No line is asked for between the two calls, so columns left over from the first table would
    // show up in the output.
    layout.Begin(second);
    std::string line;
    layout.AppendHeaderLine(line);
    layout.AppendRecordLine(line);
    // X is as wide as its string size of 2, and Y has the 10 bytes of a number column.
    EXPECT_EQ(line, Dots("X·,Y·········\r\nab,-7········\r\n"));
}

// Texts longer than any number or date text, and widths beyond them.
TEST(Layout, LongTextsAndWideCells) {
    FakeTable t({{"S", ftString, 1000}, {"W", ftString, 300}, {"I", ftInteger}, {"B", ftBytes, 400}});
    t.AddRecord({std::string(700, 'a'), std::string("x"), std::int64_t{7}, std::string(400, 'b')});
    t.AddRecord({std::string("b"), std::string(300, 'y'), std::int64_t{-7}, std::string("\x01")});
    t.AddRecord({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    t.Open();
    t.First();
    const TFormatSettings s;
    // 700 + 300 bytes fill S and 1 + 299 fill W. The binary value has exactly the field's 400
    // bytes and needs no filling.
    EXPECT_EQ(RecordLine(t, s), std::string(700, 'a') + std::string(300, ' ') + ",x" + std::string(299, ' ') +
                                    ",7" + std::string(9, ' ') + "," + std::string(400, 'b'));
    t.Next();
    // A binary value shorter than its field is filled with NUL bytes, not spaces: 1 + 399 make up
    // the field size of 400.
    EXPECT_EQ(RecordLine(t, s), "b" + std::string(999, ' ') + "," + std::string(300, 'y') + ",-7" +
                                    std::string(8, ' ') + ",\x01" + std::string(399, '\0'));
    t.Next();
    // Null is the exception to that: the whole binary column is then spaces.
    EXPECT_EQ(RecordLine(t, s), std::string(1000, ' ') + "," + std::string(300, ' ') + "," +
                                    std::string(10, ' ') + "," + std::string(400, ' '));
}

// One layout for many lines, as a run uses it: a long line between short ones.
TEST(Layout, OneLayoutForShortAndLongLines) {
    FakeTable t({{"S", ftString, 600}, {"D", ftDate}});
    t.AddRecord({std::string("short"), 36224.0});
    t.AddRecord({std::string(500, 'z'), 36116.0});
    t.AddRecord({std::string("again"), std::nullopt});
    t.Open();
    TFormatSettings s;
    s.ShortDateFormat = "dd.mm.yyyy";
    TPaddedLayout layout(s);
    // Called once for all three records; only the table's position changes between the lines.
    layout.Begin(t);
    std::string line;
    t.First();
    layout.AppendRecordLine(line);
    EXPECT_EQ(line, "short" + std::string(595, ' ') + ",05.03.1999\r\n");
    // The layout only appends, so the caller has to empty the string between lines.
    line.clear();
    t.Next();
    layout.AppendRecordLine(line);
    // 500 + 100 bytes fill the column after a line with only 5 bytes of text in it.
    EXPECT_EQ(line, std::string(500, 'z') + std::string(100, ' ') + ",17.11.1998\r\n");
    line = "kept:";
    t.Next();
    layout.AppendRecordLine(line);
    // The short line after the long one must hold none of the z's, and the null date must not
    // repeat the date before it. "kept:" stays in front, since nothing was cleared this time.
    EXPECT_EQ(line, "kept:again" + std::string(595, ' ') + "," + std::string(10, ' ') + "\r\n");
}
