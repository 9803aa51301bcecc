// The csv layout over the engine's own table source: tables written from the
// file format by the test writer, and a real table. Expected bytes are worked
// out by hand from the stored bytes.

#include "TempDir.h"
#include "engine/Table.h"
#include "export/CsvLayout.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace dorvek;
using namespace dorvek::test;

namespace {

std::string CsvOf(TTable& table, const TCsvOptions& options = {}) {
    TCsvLayout layout(options);
    layout.Begin(table);
    std::string out;
    layout.AppendPreamble(out);
    layout.AppendHeaderLine(out);
    for (table.First(); !table.Eof(); table.Next()) layout.AppendRecordLine(out);
    return out;
}

void OpenFile(TTable& table, const std::string& path) {
    auto slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
    table.Open();
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// A BCD field's 17 bytes: byte 0, then the 16 digit bytes given, the rest filled
// with fill on the left.
std::string Bcd(int first, std::initializer_list<int> tail, int fill) {
    std::string s(1, static_cast<char>(first));
    s.append(16 - tail.size(), static_cast<char>(fill));
    for (int b : tail) s += static_cast<char>(b);
    return s;
}

constexpr double kMsPerDay = 86400000.0;

// Every type a table holds in its records, two rows of edges and one blank row.
std::string WriteAllTypes(const TempDir& dir) {
    const std::string path = dir / "types.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('#', 2, "Price");
    w.AddField('#', 0, "Whole");
    w.AddField('#', 32, "Fine");
    w.AddField('#', 20, "Wide");
    w.AddField('D', "Day");
    w.AddField('T', "Time");
    w.AddField('@', "Stamp");
    w.AddField('S', "Short");
    w.AddField('I', "Long");
    w.AddField('+', "Auto");
    w.AddField('L', "Yes");
    w.AddField('N', "Num");
    w.AddField('$', "Money");
    w.AddField('Y', 3, "Raw");
    w.AddField('A', 10, "Text");
    w.AddRecord({
        // 1.23 (scale 2), -1 (scale 0, inverted digits).
        Value::Raw(Bcd(0xC2, {0x01, 0x23}, 0x00)), Value::Raw(Bcd(0x40, {0xFE}, 0xFF)),
        // Scale 32, a value stored from a double: digits 1229999999999999980 then a nibble 0xB; the rest reads as 0.
        Value::Raw(Bytes({0xE0, 0x12, 0x29, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x98, 0x0B, 0x00, 0xE0, 0x00, 0x00,
                          0xBF, 0x4A})),
        // Scale 20 (0xC0 | 20): digits 000000004563 and twenty zeros.
        Value::Raw(Bcd(0xD4, {0x00, 0x00, 0x00, 0x00, 0x45, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x00)),
        1, 86399999, 3652059 * kMsPerDay + 86399999, -32767, 2147483647, 1, true, 1e16, 12.78,
        Value::Raw(Bytes({0x00, 0x10, 0xFF})), "a, b"});
    w.AddRecord({
        // -0.50: digits ...0050 inverted, so the last byte is 0xAF.
        Value::Raw(Bcd(0x42, {0xAF}, 0xFF)),
        // 32 nines, beyond a double.
        Value::Raw(Bcd(0xC0, {}, 0x99)), Value::Raw(Bcd(0xE0, {}, 0x99)),
        // Negative, scale 20: digits 000000000000 12345 then 0xB (stored inverted: ED CB A4).
        Value::Raw(Bcd(0x54, {0xED, 0xCB, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF)),
        693593, 0, 693593 * kMsPerDay + 21600123, 32767, -2147483647, 2, false, 0.0001, -222.22, nullptr,
        " lead"});
    // Blanks; the BCD one as byte 0 = the bare scale with zero digits.
    w.AddRecord({nullptr, nullptr, nullptr, Value::Raw(Bcd(0x14, {}, 0x00)), nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    w.Finish();
    return path;
}

const char* const kAllTypes =
    "Price,Whole,Fine,Wide,Day,Time,Stamp,Short,Long,Auto,Yes,Num,Money,Raw,Text\r\n"
    "1.23,-1,0.12299999999999999800000000000000,4563.00000000000000000000,0001-01-01,23:59:59.999,"
    "9999-12-31 23:59:59.999,-32767,2147483647,1,true,1e+16,12.78,0010ff,\"a, b\"\r\n"
    "-0.50,99999999999999999999999999999999,0.99999999999999999999999999999999,-0.12345000000000000000,"
    "1899-12-29,00:00:00,1899-12-29 06:00:00.123,32767,-2147483647,2,false,1e-04,-222.22,,\" lead\"\r\n"
    ",,,,,,,,,,,,,,\r\n";

} // namespace

TEST(CsvTable, EveryRecordTypeFromTheEngine) {
    setenv("LC_ALL", "C", 1);
    TempDir dir;
    TTable table;
    OpenFile(table, WriteAllTypes(dir));
    EXPECT_EQ(CsvOf(table), kAllTypes);
}

TEST(CsvTable, TheEngineFieldsAnswerExactly) {
    setenv("LC_ALL", "C", 1);
    TempDir dir;
    TTable table;
    OpenFile(table, WriteAllTypes(dir));
    table.First();
    std::int32_t day = 0, ms = 0;
    ASSERT_TRUE(table.FieldByName("Stamp")->AsDayAndMs(day, ms));
    EXPECT_EQ(day, 3652059);
    EXPECT_EQ(ms, 86399999);
    ASSERT_TRUE(table.FieldByName("Time")->AsDayAndMs(day, ms));
    EXPECT_EQ(day, 693594) << "a time answers the day of TDateTime 0";
    EXPECT_EQ(ms, 86399999);
    EXPECT_EQ(table.FieldByName("Price")->AsExactDecimal(), "1.23");
    EXPECT_EQ(table.FieldByName("Short")->AsExactDecimal(), "") << "only BCD fields have exact digits";
    EXPECT_EQ(table.FieldByName("Price")->AsBytes(), "1.23") << "the rounded text stays as it was";
    table.Next();
    table.Next();
    EXPECT_FALSE(table.FieldByName("Day")->AsDayAndMs(day, ms));
    EXPECT_FALSE(table.FieldByName("Time")->AsDayAndMs(day, ms));
    EXPECT_FALSE(table.FieldByName("Stamp")->AsDayAndMs(day, ms));
    EXPECT_EQ(table.FieldByName("Wide")->AsExactDecimal(), "");
}

TEST(CsvTable, OutOfRangeValuesAreBlank) {
    setenv("LC_ALL", "C", 1);
    TempDir dir;
    const std::string path = dir / "range.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('D', "Day");
    w.AddField('T', "Time");
    w.AddField('@', "Stamp");
    w.AddField('L', "Yes");
    // Day -366 (stored 7F FF FE 92), day 3652060, 24:00:00, a logical byte of 0x82.
    w.AddRecord({-366, 86400000, 3652060 * kMsPerDay, Value::Raw("\x82")});
    w.AddRecord({3652060, -1, 0.5 * kMsPerDay, Value::Raw("\x01")});
    w.Finish();
    TTable table;
    OpenFile(table, path);
    EXPECT_EQ(CsvOf(table), "Day,Time,Stamp,Yes\r\n,,,\r\n,,,\r\n");
}

// bcd.db: three BCD fields, A (scale 2), B (scale 0), C (scale 32), three
// records. Its C values were stored from doubles and hold nibbles above 9:
// record 1 stores E0 12 29 99 99 99 99 99 99 98 0B 00 E0 00 00 BF 4A, digits
// 1229999999999999980 and then B; record 2 the same inverted (byte 0 = 0x60:
// negative); record 3 E0 99 99 00 00 00 00 00 00 11 8A ..., digits
// 9999000000000000118 and then A. B is blank in record 3.
TEST(CsvTable, BcdFixtureExactly) {
    setenv("LC_ALL", "C", 1);
    TTable table;
    OpenFile(table, std::string(DORVEK_FIXTURES) + "/bcd.db");
    EXPECT_EQ(CsvOf(table), "A,B,C\r\n"
                          "1.23,1,0.12299999999999999800000000000000\r\n"
                          "-1.23,-1,-0.12299999999999999800000000000000\r\n"
                          "0.00,,0.99990000000000001180000000000000\r\n");
}

// No locale is consulted: the same bytes under C and under a Turkish locale.
TEST(CsvTable, SameBytesUnderEveryLocale) {
    TempDir dir;
    const std::string path = WriteAllTypes(dir);
    std::string bytes[2];
    const char* locales[] = {"C", "tr_TR.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        setenv("LC_ALL", locales[i], 1);
        setenv("LANG", locales[i], 1);
        std::setlocale(LC_ALL, ""); // takes effect where the machine has the locale
        TTable table;
        OpenFile(table, path);
        bytes[i] = CsvOf(table);
    }
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(bytes[0], kAllTypes);
    EXPECT_EQ(bytes[1], kAllTypes);
}

// A salvage walk feeds the csv layout the records the rule lets through, as
// it feeds the padded one: a 4.x table of blocks of three records (0-2, 3-5,
// 6-8), block 2 with an offset that is no record boundary.
TEST(CsvTable, ASalvagedTableGivesTheRecordsThatSurvive) {
    TempDir dir;
    const std::string path = dir / "damaged.db";
    {
        ParadoxWriter w(path, Level::V4, 1);
        w.AddField('S', "No");
        w.AddField('A', 8, "Name");
        w.SetRecordsPerBlock(3);
        for (int i = 0; i < 9; ++i) w.AddRecord({i, i == 7 ? Value() : Value("n" + std::to_string(i))});
        w.Finish();
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t block2 = (static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3]) << 8) + 1024;
    bytes[block2 + 4] = 5;
    bytes[block2 + 5] = 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TTable table;
    table.Options.Damage = TDamage::Salvage;
    OpenFile(table, path);
    EXPECT_EQ(CsvOf(table), "No,Name\r\n0,n0\r\n1,n1\r\n2,n2\r\n6,n6\r\n7,\r\n8,n8\r\n");
    table.Close();
    EXPECT_EQ(table.SalvageReport().Losses.size(), 1u);
    EXPECT_EQ(table.SalvageReport().RecordsRead, 6u);
}

// --- Large-object values through the table source: memos quoted where they
// hold line breaks, BLOB and graphic values in hex and base64.

namespace {

class CsvBlob : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
};

// memo.db: Id 1 with a memo of five lines of "01234567890" ten times and LF,
// in slot 63 of memo.mb's block at 0x1000; Id 2 with "01234567890" LF in its
// leader. Both cells hold LF: quoted.
TEST_F(CsvBlob, MemosWithLineBreaksAreQuoted) {
    TTable table;
    OpenFile(table, std::string(DORVEK_FIXTURES) + "/memo.db");
    std::string line;
    for (int i = 0; i < 10; ++i) line += "01234567890";
    line += "\n";
    std::string five;
    for (int i = 0; i < 5; ++i) five += line;
    EXPECT_EQ(CsvOf(table), "Id,MEMO\r\n1,\"" + five + "\"\r\n2,\"01234567890\n\"\r\n");
}

// CUSTOMER.DB, record 2: Comments in slot 63 of CUSTOMER.MB's block at 0x1000,
// 518 bytes from 0x1150: TAB "The length of the leader may be zero for type
// B fields. The" CR " leader for a type M field must be " ... "described later
// in this document."; a lone CR quotes it too. DateEntered follows.
TEST_F(CsvBlob, CustomerCommentWithACarriageReturn) {
    TTable table;
    OpenFile(table, std::string(DORVEK_FIXTURES) + "/CUSTOMER.DB");
    const std::string csv = CsvOf(table);
    const std::size_t at = csv.find(",\"\tThe length of the leader may be zero for type B fields. The\r leader for "
                                    "a type M field must be ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = csv.find("described later in this document.\",", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - at, 2 + 518 - 33u);
    // Record 1's comment lives in its record and needs no quotes.
    EXPECT_NE(csv.find(",Small comment (less 100 symbols),"), std::string::npos);
}

// A table of the test writer: BLOB, graphic and memo values in every place.
class CsvBlobWritten : public CsvBlob {
protected:
    void SetUp() override {
        CsvBlob::SetUp();
        MbWriter mb;
        ParadoxWriter w(dir / "lobs.db", Level::V7);
        w.AddField('B', 14, "Data");
        w.AddField('G', 10, "Picture");
        w.AddField('M', 12, "Note");
        // 00 01 FF in the leader; "BM" 00 after its header in a slot; a memo with a quote and a comma.
        w.AddRecord({mb.Store('B', 14, std::string("\0\x01\xFF", 3), BlobPlace::Leader),
                     mb.Store('G', 10, std::string("BM\0", 3), BlobPlace::Slot),
                     mb.Store('M', 12, "say \"hi\", then", BlobPlace::Slot)});
        // "abcd" in a block of its own; no picture; a memo empty up to its zero byte.
        w.AddRecord({mb.Store('B', 14, "abcd", BlobPlace::Single), Value(),
                     mb.Store('M', 12, std::string("\0x", 2), BlobPlace::Slot)});
        w.Finish();
        mb.Write(dir / "lobs.mb");
        OpenFile(table, dir / "lobs.db");
    }
    TempDir dir;
    TTable table;
};

TEST_F(CsvBlobWritten, BinaryInHex) {
    EXPECT_EQ(CsvOf(table), "Data,Picture,Note\r\n"
                            "0001ff,424d00,\"say \"\"hi\"\", then\"\r\n"
                            "61626364,,\r\n");
}

// 00 01 FF: 000000 000000 000111 111111 = AAH/; 42 4D 00 = Qk0A; "abcd" = YWJj ZA==.
TEST_F(CsvBlobWritten, BinaryInBase64AndBlanksAsTheNullText) {
    TCsvOptions options;
    options.Binary = TBinaryText::Base64;
    options.NullText = "NULL";
    EXPECT_EQ(CsvOf(table, options), "Data,Picture,Note\r\n"
                                     "AAH/,Qk0A,\"say \"\"hi\"\", then\"\r\n"
                                     "YWJjZA==,NULL,NULL\r\n");
}

TEST_F(CsvBlobWritten, BinaryOmitted) {
    TCsvOptions options;
    options.Binary = TBinaryText::Omit;
    EXPECT_EQ(CsvOf(table, options), "Data,Picture,Note\r\n"
                                     ",,\"say \"\"hi\"\", then\"\r\n"
                                     ",,\r\n");
}

} // namespace
