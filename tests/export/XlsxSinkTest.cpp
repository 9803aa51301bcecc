// The workbook sink over the engine's own table source, driven as a run
// drives it (WriteTable over TTable objects), every workbook read back with
// openpyxl. Tables come from the test writer; expected cells are worked out
// by hand from the stored values and Excel's rules: a serial counts days
// from 1899-12-30, openpyxl turns a number with a date format into a
// datetime (a time below 1 into a time), reads "1" as an int and "1.5" or
// "1E+16" as a float, and keeps an inline string as the file holds it.

#include "TempDir.h"
#include "XlsxReadBack.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/Conversion.h"
#include "export/ExportRun.h"
#include "export/XlsxSink.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace dorvek;
using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

constexpr double kMsPerDay = 86400000.0;

void OpenFile(TTable& table, const std::string& path) {
    const auto slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
    ApplyXlsxOpenOptions(table.Options);
    table.Open();
    table.First();
}

// The base name without its extension, as a run names the table.
std::string TableName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

// Every table into sink, as a run of the converter writes them.
TTableNotes WriteTables(TXlsxSink& sink, const std::vector<std::string>& tables) {
    TCustomGauge bar;
    TTableNotes notes;
    for (const std::string& path : tables) {
        TTable table;
        OpenFile(table, path);
        WriteTable(TSinkTable{TableName(path), path, &table}, sink, bar, notes);
        table.Close();
    }
    return notes;
}

TTableNotes WriteWorkbook(const std::string& target, const std::vector<std::string>& tables,
                          const TFormatSettings& settings = {}, TXlsxOptions options = {}) {
    TXlsxSink sink(target, settings, options);
    sink.BeginRun();
    TTableNotes notes = WriteTables(sink, tables);
    sink.EndRun();
    return notes;
}

// The names in a folder, hidden ones among them.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The process's open files: a run must leave none behind.
std::size_t OpenFiles() {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// The items of a Turkish locale that the number formats read.
TFormatSettings Turkish(const char* shortDate) {
    TFormatSettings tr;
    tr.DecimalSeparator = ",";
    tr.DateSeparator = ".";
    tr.ShortDateFormat = shortDate;
    tr.LongTimeFormat = "hh:mm:ss";
    tr.CodePage = 1254;
    return tr;
}

class XlsxSink : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    TempDir dir;
};

std::string WriteAllTypes(const TempDir& dir) {
    const std::string path = dir / "types.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('A', 10, "Code");
    w.AddField('S', "Short");
    w.AddField('I', "Long");
    w.AddField('+', "Auto");
    w.AddField('N', "Num");
    w.AddField('$', "Money");
    w.AddField('#', 2, "Price");
    w.AddField('#', 0, "Huge");
    w.AddField('#', 4, "Big");
    w.AddField('L', "Yes");
    w.AddField('D', "Day");
    w.AddField('T', "Time");
    w.AddField('@', "Stamp");
    w.AddField('Y', 3, "Raw");
    w.AddField('M', 20, "Note");
    const auto stamp = [](int y, int m, int d, double ms) { return ParadoxDay(y, m, d) * kMsPerDay + ms; };
    w.AddRecord({"00123", -32767, 2147483647, 1, 1.5, 12.78, "1.23", "99999999999999999999999999999999",
                 "12345678901.2345", true, ParadoxDay(2018, 1, 31), 47100250, stamp(2020, 2, 1, 3601000),
                 Value::Raw(std::string("\x00\x10\xFF", 3)), "a\r\nb"});
    w.AddRecord({" lead", 32767, -2147483647, 2, 1e16, -222.22, "-0.50", "123456789012345",
                 "123456789012.3456", false, ParadoxDay(1900, 3, 1), 0, stamp(1900, 2, 28, 82800000), nullptr,
                 "_x0041_"});
    w.AddRecord({nullptr, nullptr, nullptr, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr});
    w.AddRecord({nullptr, nullptr, nullptr, 4, std::nan(""), HUGE_VAL, nullptr, "1234567890123456", "4563",
                 nullptr, ParadoxDay(1899, 12, 29), 86399999, stamp(9999, 12, 31, 86399999), nullptr, nullptr});
    w.Finish();
    return path;
}

} // namespace

TEST_F(XlsxSink, EveryTypeReadsBackTyped) {
    const std::string book = dir / "types.xlsx";
    WriteWorkbook(book, {WriteAllTypes(dir)});
    const char* const expected =
        "sheet\ttypes\n"
        "freeze\tA2\n"
        "filter\tA1:O5\n"
        // Display widths: 10, money 15, dates and times their format's text and one.
        "width\tA\t10\nwidth\tB\t10\nwidth\tC\t10\nwidth\tD\t10\nwidth\tE\t10\nwidth\tF\t15\nwidth\tG\t10\n"
        "width\tH\t10\nwidth\tI\t10\nwidth\tJ\t10\nwidth\tK\t11\nwidth\tL\t10\nwidth\tM\t20\nwidth\tN\t10\n"
        "width\tO\t10\n"
        "cell\tA1\ts\t'Code'\tGeneral\tbold\n"
        "cell\tB1\ts\t'Short'\tGeneral\tbold\n"
        "cell\tC1\ts\t'Long'\tGeneral\tbold\n"
        "cell\tD1\ts\t'Auto'\tGeneral\tbold\n"
        "cell\tE1\ts\t'Num'\tGeneral\tbold\n"
        "cell\tF1\ts\t'Money'\tGeneral\tbold\n"
        "cell\tG1\ts\t'Price'\tGeneral\tbold\n"
        "cell\tH1\ts\t'Huge'\tGeneral\tbold\n"
        "cell\tI1\ts\t'Big'\tGeneral\tbold\n"
        "cell\tJ1\ts\t'Yes'\tGeneral\tbold\n"
        "cell\tK1\ts\t'Day'\tGeneral\tbold\n"
        "cell\tL1\ts\t'Time'\tGeneral\tbold\n"
        "cell\tM1\ts\t'Stamp'\tGeneral\tbold\n"
        "cell\tN1\ts\t'Raw'\tGeneral\tbold\n"
        "cell\tO1\ts\t'Note'\tGeneral\tbold\n"
        // A code keeps its zeros; 15 significant digits are a number, 32 a text.
        "cell\tA2\ts\t'00123'\tGeneral\n"
        "cell\tB2\tn\t-32767\tGeneral\n"
        "cell\tC2\tn\t2147483647\tGeneral\n"
        "cell\tD2\tn\t1\tGeneral\n"
        "cell\tE2\tn\t1.5\tGeneral\n"
        "cell\tF2\tn\t12.78\t#,##0.00\n"
        "cell\tG2\tn\t1.23\tGeneral\n"
        "cell\tH2\ts\t'99999999999999999999999999999999'\tGeneral\n"
        "cell\tI2\tn\t12345678901.2345\tGeneral\n"
        "cell\tJ2\tb\tTrue\tGeneral\n"
        "cell\tK2\td\tdatetime.datetime(2018, 1, 31, 0, 0)\tyyyy-mm-dd\n"
        "cell\tL2\td\tdatetime.time(13, 5, 0, 250000)\thh:mm:ss\n"
        "cell\tM2\td\tdatetime.datetime(2020, 2, 1, 1, 0, 1)\tyyyy-mm-dd hh:mm:ss\n"
        "cell\tN2\ts\t'0010ff'\tGeneral\n"
        "cell\tO2\ts\t'a\\nb'\tGeneral\n"
        // 1900-03-01 is Excel's first right day; the day before stays a text.
        "cell\tA3\ts\t' lead'\tGeneral\n"
        "cell\tB3\tn\t32767\tGeneral\n"
        "cell\tC3\tn\t-2147483647\tGeneral\n"
        "cell\tD3\tn\t2\tGeneral\n"
        "cell\tE3\tn\t1e+16\tGeneral\n"
        "cell\tF3\tn\t-222.22\t#,##0.00\n"
        "cell\tG3\tn\t-0.5\tGeneral\n"
        "cell\tH3\tn\t123456789012345\tGeneral\n"
        "cell\tI3\ts\t'123456789012.3456'\tGeneral\n"
        "cell\tJ3\tb\tFalse\tGeneral\n"
        "cell\tK3\td\tdatetime.datetime(1900, 3, 1, 0, 0)\tyyyy-mm-dd\n"
        "cell\tL3\td\tdatetime.time(0, 0)\thh:mm:ss\n"
        "cell\tM3\ts\t'1900-02-28 23:00:00'\tGeneral\n"
        // The file's escape of a character is kept literal: openpyxl shows the escape.
        "cell\tO3\ts\t'_x005F_x0041_'\tGeneral\n"
        // A record of blanks.
        "cell\tD4\tn\t3\tGeneral\n"
        // No number Excel could hold; the last millisecond of a day and of the calendar.
        "cell\tD5\tn\t4\tGeneral\n"
        "cell\tE5\ts\t'nan'\tGeneral\n"
        "cell\tF5\ts\t'inf'\tGeneral\n"
        "cell\tH5\ts\t'1234567890123456'\tGeneral\n"
        "cell\tI5\tn\t4563\tGeneral\n"
        "cell\tK5\ts\t'1899-12-29'\tGeneral\n"
        "cell\tL5\td\tdatetime.time(23, 59, 59, 999000)\thh:mm:ss\n"
        "cell\tM5\td\tdatetime.datetime(9999, 12, 31, 23, 59, 59, 999000)\tyyyy-mm-dd hh:mm:ss\n";
    EXPECT_EQ(Joined(ReadBack(dir, book)), expected);
}

// The formats follow the locale's patterns; openpyxl still sees dates in them.
TEST_F(XlsxSink, DatesInTheLocalesFormats) {
    const std::string path = dir / "dates.db";
    {
        ParadoxWriter w(path, Level::V7);
        w.AddField('D', "Day");
        w.AddField('T', "Time");
        w.AddField('@', "Stamp");
        w.AddRecord({ParadoxDay(2018, 1, 31), 47100000, ParadoxDay(2018, 1, 31) * kMsPerDay + 47100000});
        w.Finish();
    }
    const std::string book = dir / "dates.xlsx";
    WriteWorkbook(book, {path}, Turkish("dd/mm/yyyy"));
    const std::vector<std::string> lines = ReadBack(dir, book);
    const std::string all = Joined(lines);
    EXPECT_NE(all.find("cell\tA2\td\tdatetime.datetime(2018, 1, 31, 0, 0)\tdd\\.mm\\.yyyy\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find("cell\tB2\td\tdatetime.time(13, 5)\thh\\:mm\\:ss\n"), std::string::npos) << all;
    EXPECT_NE(all.find("cell\tC2\td\tdatetime.datetime(2018, 1, 31, 13, 5)\tdd\\.mm\\.yyyy hh\\:mm\\:ss\n"),
              std::string::npos)
        << all;
}

// What a spreadsheet program shows: LibreOffice Calc reads the workbook and
// shows the values by the locale's formats; it turns the file's escapes back
// into characters, so "_x0041_" is a text as it was, and a memo's line break
// (CR LF in the table) is one LF.
TEST_F(XlsxSink, LibreOfficeShowsTheValuesAsTheLocaleWritesThem) {
    const std::string path = dir / "shown.db";
    {
        ParadoxWriter w(path, Level::V7);
        w.AddField('D', "Day");
        w.AddField('T', "Time");
        w.AddField('@', "Stamp");
        w.AddField('$', "Money");
        w.AddField('A', 12, "Code");
        w.AddField('M', 20, "Note");
        w.AddRecord({ParadoxDay(2018, 1, 5), 47100000, ParadoxDay(2018, 1, 31) * kMsPerDay + 3600000, 1234567.891,
                     "_x0041_", "a\r\nb"});
        w.AddRecord({ParadoxDay(1899, 12, 29), 0, nullptr, -0.5, "00123", nullptr});
        w.Finish();
    }
    const std::string book = dir / "shown.xlsx";
    WriteWorkbook(book, {path}, Turkish("d/mm/yyyy"));
    const std::string shown = ShownByLibreOffice(dir, book);
    if (shown.empty() && !HasFailure()) GTEST_SKIP() << "LibreOffice is not installed";
    // Its own locale (C) decides the money's separators: the format's "," and ".".
    EXPECT_EQ(shown, "Day,Time,Stamp,Money,Code,Note\n"
                     "5.01.2018,13:05:00,31.01.2018 01:00:00,\"1,234,567.89\",_x0041_,\"a\nb\"\n"
                     "1899-12-29,00:00:00,,-0.50,00123,\n");
}

// --- Large objects: memos, BLOB and graphic values from the .MB file.

namespace {

class XlsxLargeObjects : public XlsxSink {
protected:
    void SetUp() override {
        XlsxSink::SetUp();
        MbWriter mb;
        ParadoxWriter w(table, Level::V7);
        w.AddField('B', 14, "Data");
        w.AddField('G', 10, "Picture");
        w.AddField('M', 12, "Note");
        w.AddField('F', 12, "Rich");
        w.AddField('O', 14, "Object");
        w.AddRecord({mb.Store('B', 14, std::string("\0\x01\xFF", 3), BlobPlace::Leader),
                     mb.Store('G', 10, std::string("BM\0", 3), BlobPlace::Slot),
                     mb.Store('M', 12, "say \"hi\",\r\nthen", BlobPlace::Slot), Value(),
                     mb.Store('O', 14, "ole", BlobPlace::Slot)});
        // Beyond a cell: 40,000 characters of memo (a line break every 100
        // and CR LF, 400 of them: 39,600 once LF), 20,000 bytes of BLOB.
        std::string memo;
        for (int i = 0; i < 400; ++i) memo += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
        w.AddRecord({mb.Store('B', 14, std::string(20000, '\x5A'), BlobPlace::Single), Value(),
                     mb.Store('M', 12, memo, BlobPlace::Single), mb.Store('F', 12, "x", BlobPlace::Leader), Value()});
        w.Finish();
        mb.Write(dir / "lobs.mb");
        this->memo = memo;
    }
    std::string Cell(const std::vector<std::string>& lines, const std::string& ref) {
        for (const std::string& line : lines)
            if (line.rfind("cell\t" + ref + "\t", 0) == 0) return line.substr(6 + ref.size());
        return "(none)";
    }
    const std::string table = dir / "lobs.db";
    std::string memo;
};

} // namespace

TEST_F(XlsxLargeObjects, BinaryInHexBase64OrNotAtAll) {
    struct Case {
        TBinaryText binary;
        const char* data;
        const char* picture;
        const char* object;
    } cases[] = {
        {TBinaryText::Hex, "s\t'0001ff'\tGeneral", "s\t'424d00'\tGeneral", "s\t'6f6c65'\tGeneral"},
        // 00 01 FF: AAH/; 42 4D 00: Qk0A; "ole": b2xl.
        {TBinaryText::Base64, "s\t'AAH/'\tGeneral", "s\t'Qk0A'\tGeneral", "s\t'b2xl'\tGeneral"},
        {TBinaryText::Omit, "(none)", "(none)", "(none)"},
    };
    for (const Case& c : cases) {
        const std::string book = dir / "lobs.xlsx";
        WriteWorkbook(book, {table}, {}, TXlsxOptions{c.binary});
        const std::vector<std::string> lines = ReadBack(dir, book);
        EXPECT_EQ(Cell(lines, "A2"), c.data);
        EXPECT_EQ(Cell(lines, "B2"), c.picture);
        EXPECT_EQ(Cell(lines, "E2"), c.object);
        EXPECT_EQ(Cell(lines, "C2"), "s\t'say \"hi\",\\nthen'\tGeneral");
        EXPECT_EQ(Cell(lines, "D3"), "s\t'x'\tGeneral");
    }
}

TEST_F(XlsxLargeObjects, TextsBeyondACellAreCutAndReported) {
    const std::string book = dir / "lobs.xlsx";
    TXlsxSink sink(book, TFormatSettings{});
    sink.BeginRun();
    const TTableNotes notes = WriteTables(sink, {table});
    sink.EndRun();
    EXPECT_EQ(sink.CutTexts(), 2u);
    EXPECT_EQ(notes.CutTexts, 2u);
    ASSERT_EQ(notes.Warnings.size(), 2u);
    EXPECT_EQ(notes.Warnings[0], "Uyarı: " + table +
                                     ": Data alanı, kayıt 2: 40000 karakterlik metin Excel'in 32767 karakter "
                                     "sınırında kesildi (csv biçimi metnin tamamını yazar).");
    EXPECT_EQ(notes.Warnings[1], "Uyarı: " + table +
                                     ": Note alanı, kayıt 2: 39600 karakterlik metin Excel'in 32767 karakter "
                                     "sınırında kesildi (csv biçimi metnin tamamını yazar).");

    const std::vector<std::string> lines = ReadBack(dir, book);
    // 16,384 bytes of 5A make 32,768 hex digits; the cell holds one fewer.
    std::string hex;
    for (int i = 0; i < 16383; ++i) hex += "5a";
    EXPECT_TRUE(Cell(lines, "A3") == "s\t'" + hex + "5'\tGeneral") << Cell(lines, "A3").substr(0, 80);
    // The memo's first 32,767 characters once its lines end in LF: 330 whole
    // lines of 98 letters and LF (32,670), then 97 letters of the next.
    std::string cut;
    for (int i = 0; i < 330; ++i) cut += std::string(98, static_cast<char>('a' + i % 26)) + "\\n";
    cut += std::string(97, static_cast<char>('a' + 330 % 26));
    const std::string c3 = Cell(lines, "C3");
    EXPECT_TRUE(c3 == "s\t'" + cut + "'\tGeneral") << c3.size() << " bytes: ..." << c3.substr(c3.size() - std::min<std::size_t>(c3.size(), 120));
}

// --- Sheets: many tables, names, parts of a long table.

TEST_F(XlsxSink, ASheetPerTableNamedByExcelsRules) {
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    std::vector<std::string> tables;
    for (const char* name : {"a/Stok.db", "b/STOK.DB", "a/Fiyat[2019].db", "b/History.db"}) {
        ParadoxWriter w(dir / name, Level::V4);
        w.AddField('S', "No");
        w.AddRecord({1});
        w.Finish();
        tables.push_back(dir / name);
    }
    const std::string book = dir / "all.xlsx";
    TXlsxSink sink(book, TFormatSettings{});
    sink.BeginRun();
    WriteTables(sink, tables);
    sink.EndRun();
    const std::vector<std::string> names = {"Stok", "STOK_2", "Fiyat_2019_", "History_2"};
    EXPECT_EQ(sink.SheetNames(), names);
    std::string expected;
    for (const std::string& name : names)
        expected += "sheet\t" + name + "\nfreeze\tA2\nfilter\tA1:A2\nwidth\tA\t10\n"
                    "cell\tA1\ts\t'No'\tGeneral\tbold\ncell\tA2\tn\t1\tGeneral\n";
    EXPECT_EQ(Joined(ReadBack(dir, book)), expected);
}

// Each sheet keeps a file open until the workbook is written: more tables
// than the process's soft limit of open files still go into one workbook.
TEST_F(XlsxSink, MoreSheetsThanTheSoftLimitOfOpenFiles) {
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    if (old.rlim_max < 512) GTEST_SKIP() << "the hard limit of open files is " << old.rlim_max;
    const std::string path = dir / "one.db";
    {
        ParadoxWriter w(path, Level::V4);
        w.AddField('A', 4, "T");
        w.AddRecord({"x"});
        w.Finish();
    }
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::string book = dir / "many.xlsx";
    bool written = false;
    try {
        WriteWorkbook(book, std::vector<std::string>(150, path));
        written = true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(written);
    int sheets = 0;
    std::string last;
    for (const std::string& line : ReadBack(dir, book, true))
        if (line.rfind("sheet\t", 0) == 0) ++sheets, last = line;
    EXPECT_EQ(sheets, 150);
    EXPECT_EQ(last, "sheet\tone_150");
}

// 1,048,576 + 10 records: the first sheet holds the header and 1,048,575 of
// them, "big (2)" the header and the last 11.
TEST_F(XlsxSink, ALongTableGoesOnInFurtherSheets) {
    const std::string path = dir / "big.db";
    {
        ParadoxWriter w(path, Level::V7, 32);
        w.AddField('I', "N");
        for (long long i = 1; i <= 1048586; ++i) w.AddRecord({i});
        w.Finish();
    }
    const std::string book = dir / "big.xlsx";
    TXlsxSink sink(book, TFormatSettings{});
    sink.BeginRun();
    const TTableNotes notes = WriteTables(sink, {path});
    sink.EndRun();
    EXPECT_EQ(notes.Records, 1048586u);
    EXPECT_EQ(sink.SheetNames(), (std::vector<std::string>{"big", "big (2)"}));
    EXPECT_EQ(Joined(ReadBack(dir, book, true)), "sheet\tbig\n"
                                                 "row\t1\t'N'\n"
                                                 "row\t2\t1\n"
                                                 "rows\t1048576\n"
                                                 "row\t1048576\t1048575\n"
                                                 "sheet\tbig (2)\n"
                                                 "row\t1\t'N'\n"
                                                 "row\t2\t1048576\n"
                                                 "rows\t12\n"
                                                 "row\t12\t1048586\n");
}

// --- The target: whole or nothing.

namespace {

std::string SmallTable(const TempDir& dir) {
    const std::string path = dir / "small.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('A', 8, "Name");
    w.AddRecord({"one"});
    w.AddRecord({"two"});
    w.Finish();
    return path;
}

} // namespace

TEST_F(XlsxSink, TheTargetAppearsOnlyWhenTheWorkbookIsWhole) {
    const std::string table = SmallTable(dir);
    fs::create_directories(dir.path() / "out");
    const std::string book = dir / "out/small.xlsx";
    const std::size_t files = OpenFiles();
    TXlsxSink sink(book, TFormatSettings{});
    sink.BeginRun();
    WriteTables(sink, {table, table});
    const std::vector<std::string> during = FolderNames(dir.path() / "out");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".small.xlsx.", 0), 0u) << during[0];
    EXPECT_GT(OpenFiles(), files);
    sink.EndRun();
    EXPECT_EQ(OpenFiles(), files);
    EXPECT_EQ(FolderNames(dir.path() / "out"), std::vector<std::string>{"small.xlsx"});
    const std::string all = Joined(ReadBack(dir, book));
    EXPECT_NE(all.find("cell\tA3\ts\t'two'\tGeneral\n"), std::string::npos) << all;
}

TEST_F(XlsxSink, AnAbortedRunLeavesTheOldFileAndNothingElse) {
    const std::string table = SmallTable(dir);
    fs::create_directories(dir.path() / "out");
    const std::string book = dir / "out/small.xlsx";
    WriteFile(book, "old");
    const std::size_t files = OpenFiles();
    {
        TXlsxSink sink(book, TFormatSettings{});
        sink.BeginRun();
        WriteTables(sink, {table, table});
        sink.Abort();
        EXPECT_EQ(OpenFiles(), files) << "the sheets' files are closed";
        sink.Abort(); // twice is harmless
    }
    {
        // Destroyed mid-run: the same.
        TXlsxSink sink(book, TFormatSettings{});
        sink.BeginRun();
        WriteTables(sink, {table});
    }
    EXPECT_EQ(FolderNames(dir.path() / "out"), std::vector<std::string>{"small.xlsx"});
    EXPECT_EQ(ReadFile(book), "old");
    // Made folders go again too.
    {
        TXlsxSink sink(dir / "new/deeper/small.xlsx", TFormatSettings{});
        sink.BeginRun();
        EXPECT_TRUE(fs::exists(dir.path() / "new/deeper"));
        sink.Abort();
    }
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST_F(XlsxSink, AnExistingWorkbookIsReplacedKeepingItsMode) {
    const std::string table = SmallTable(dir);
    const std::string book = dir / "small.xlsx";
    WriteFile(book, "old");
    ASSERT_EQ(::chmod(book.c_str(), 0640), 0);
    WriteWorkbook(book, {table});
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(Joined(ReadBack(dir, book)).find("cell\tA2\ts\t'one'\tGeneral\n"), std::string::npos);
}

// A write that fails (here: beyond the file size limit, as on a full disk)
// raises with the system's error and, after Abort, leaves the old file.
TEST_F(XlsxSink, AFailedWriteRaisesAndLeavesTheOldFile) {
    const std::string path = dir / "wide.db";
    {
        ParadoxWriter w(path, Level::V7, 32);
        w.AddField('A', 200, "Text");
        for (int i = 0; i < 20000; ++i) {
            std::string text(200, ' ');
            for (int j = 0; j < 200; ++j) text[j] = static_cast<char>('a' + (i * 7 + j * j) % 26);
            w.AddRecord({text});
        }
        w.Finish();
    }
    const std::string book = dir / "wide.xlsx";
    WriteFile(book, "old");
    int error = 0;
    {
        TXlsxSink sink(book, TFormatSettings{});
        FileSizeLimit limit(256 * 1024);
        try {
            sink.BeginRun();
            WriteTables(sink, {path});
            sink.EndRun();
        } catch (const EInOutError& e) {
            error = e.ErrorCode;
            sink.Abort();
        }
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFile(book), "old");
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"wide.db", "wide.xlsx"}));
}

// A table that breaks off mid-way (here: a value of its .MB file cannot be
// read) leaves a sheet with some of its records, which no workbook may pass
// off as whole: the run refuses to go on, and Abort leaves nothing.
TEST_F(XlsxSink, ATableThatBreaksOffEndsTheWorkbook) {
    const std::string table = SmallTable(dir);
    const std::string broken = dir / "broken.db";
    {
        MbWriter mb;
        ParadoxWriter w(broken, Level::V7);
        w.AddField('M', 11, "Note");
        w.AddRecord({"in leader"});
        w.AddRecord({mb.Store('M', 11, std::string(3000, 'x'), BlobPlace::Single)});
        w.Finish(); // and no .MB file
    }
    const std::string book = dir / "out.xlsx";
    TXlsxSink sink(book, TFormatSettings{});
    sink.BeginRun();
    WriteTables(sink, {table});
    EXPECT_THROW(WriteTables(sink, {broken}), EDatabaseError);
    try {
        WriteTables(sink, {table});
        ADD_FAILURE() << "a table after the broken one was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Excel çalışma kitabı tamamlanamaz: " + broken + " tablosunun sayfası yarım kaldı");
    }
    EXPECT_THROW(sink.EndRun(), Exception);
    sink.Abort();
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"broken.db", "small.db"}));
}

// A target that is no regular file gets the workbook's bytes directly.
TEST_F(XlsxSink, AFifoTakesTheWholeWorkbook) {
    const std::string table = SmallTable(dir);
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    try {
        WriteWorkbook(fifo, {table});
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        std::ofstream(fifo).close(); // lets the reader finish
    }
    reader.join();
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"pipe", "small.db"}));
    const std::string book = dir / "copy.xlsx";
    WriteFile(book, received);
    EXPECT_NE(Joined(ReadBack(dir, book)).find("cell\tA3\ts\t'two'\tGeneral\n"), std::string::npos);
}

// --- Through the conversion unit, as dorvek-cli and the window run a format:
// the format's row functions make the sink and open the table.

namespace {

// Stops the run at its stop-th record check; notes what it was asked to protect.
struct TStoppingGuard final : TRunGuard {
    int stop = 0, checks = 0;
    std::vector<std::string> protect;
    void Check() const override {
        if (stop != 0 && ++const_cast<TStoppingGuard*>(this)->checks >= stop) throw EAbort();
    }
    int Caught() const override { return stop != 0 && checks >= stop ? 15 : 0; }
    void Hold() override {}
    void Release() override {}
    void Protect(const std::string& file) override { protect.push_back(file); }
};

TConversionResult Convert(const std::string& path, const std::string& target, TRunGuard* guard = nullptr,
                          TBinaryText binary = TBinaryText::Hex) {
    TFormatOptions options;
    options.Csv.Binary = binary;
    EXPECT_EQ(XlsxReady(options), "");
    const TFormatSettings settings;
    const std::unique_ptr<TRecordSink> sink = MakeXlsxSink(TSinkRequest{options, settings, target});
    TConversion c;
    c.Source = path;
    c.Directory = path.substr(0, path.rfind('/') + 1);
    c.TableName = path.substr(path.rfind('/') + 1);
    c.Target = target;
    c.Sink = sink.get();
    c.Guard = guard;
    TOpenOptions open;
    XlsxOpen(options, open);
    EXPECT_EQ(open.TargetCharset, *XlsxCharset(options));
    return ConvertTableFile(c, open);
}

} // namespace

TEST_F(XlsxSink, ThroughTheConversionUnit) {
    const std::string table = SmallTable(dir);
    const std::string book = dir / "small.xlsx";
    TStoppingGuard guard;
    const TConversionResult done = Convert(table, book, &guard);
    ASSERT_TRUE(done.Converted()) << done.Text.Headline << ": " << done.Text.Detail;
    EXPECT_EQ(done.Notes.Records, 2u);
    // The hidden temporary file was protected while it existed, then let go.
    ASSERT_EQ(guard.protect.size(), 2u);
    EXPECT_EQ(guard.protect[0].rfind(dir / ".small.xlsx.", 0), 0u) << guard.protect[0];
    EXPECT_EQ(guard.protect[1], "");
    EXPECT_NE(Joined(ReadBack(dir, book)).find("cell\tA3\ts\t'two'\tGeneral\n"), std::string::npos);
    fs::remove(dir / "openpyxl.out");
    fs::remove(dir / "openpyxl.err");

    // Stopped at the second record: nothing new is left.
    TStoppingGuard stopping;
    stopping.stop = 2;
    const TConversionResult stopped = Convert(table, dir / "stopped.xlsx", &stopping);
    EXPECT_EQ(stopped.Stage, TConversionResult::Stopped);
    // A table that does not exist: nothing made.
    const TConversionResult missing = Convert(dir / "none.db", dir / "none.xlsx");
    EXPECT_EQ(missing.Stage, TConversionResult::NotOpened);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"small.db", "small.xlsx"}));

    // A workbook is no stream.
    TFormatOptions options;
    const TFormatSettings settings;
    EXPECT_THROW(MakeXlsxSink(TSinkRequest{options, settings, ""}), Exception);
}

// --- The real tables: every one converts and its sheet holds its records
// (the counts of tests/fixtures' READMEs). encrypted.db needs its unknown password.

TEST_F(XlsxSink, EveryFixtureTableReadsBackWithItsRecords) {
    const std::string paradox = DORVEK_FIXTURES, mb = DORVEK_FIXTURES_MB;
    const struct {
        std::string path;
        int records;
    } fixtures[] = {
        {paradox + "/bcd.db", 3},           {paradox + "/bytes.db", 1},       {paradox + "/logical.db", 4},
        {paradox + "/memo.db", 2},          {paradox + "/fmemo.db", 2},       {paradox + "/ole.db", 1},
        {paradox + "/graphic240.db", 1},    {paradox + "/date35.db", 3},      {paradox + "/date4.db", 3},
        {paradox + "/date5.db", 3},         {paradox + "/date7.db", 5},       {paradox + "/timestamp.db", 2},
        {paradox + "/long.db", 3},          {paradox + "/GENERAL.DB", 3},     {paradox + "/ROMAN8.db", 1},
        {paradox + "/DECIMAL.DB", 9},       {paradox + "/CUSTOMER.DB", 20},   {paradox + "/CONTACTS.DB", 55},
        {paradox + "/SERVER.DB", 4},        {paradox + "/AREACODE.DB", 135},  {paradox + "/tblsttes.DB", 58},
        {paradox + "/STATES.DB", 53},       {paradox + "/joina.db", 3},       {paradox + "/A.db", 3},
        {paradox + "/fk1.db", 0},           {paradox + "/case.db", 1},        {paradox + "/paradox-ascii.db", 0},
        {paradox + "/destination.db", 1},   {mb + "/AFFAIRE.DB", 5},          {mb + "/BDESDD.DB", 551},
        {mb + "/Produtos.DB", 4},           {mb + "/events.db", 23},          {mb + "/lekarstva.DB", 605},
    };
    std::vector<std::string> tables;
    std::string expected;
    for (const auto& f : fixtures) {
        tables.push_back(f.path);
        expected += "sheet\t" + TableName(f.path) + "\nrows\t" + std::to_string(f.records + 1) + "\n";
    }
    // One workbook of them all, and one per table.
    const std::string book = dir / "fixtures.xlsx";
    WriteWorkbook(book, tables);
    std::string counted;
    for (const std::string& line : ReadBack(dir, book, true))
        if (line.rfind("row\t", 0) != 0) counted += line + "\n";
    EXPECT_EQ(counted, expected);
    for (const auto& f : fixtures) {
        const std::string single = dir / (TableName(f.path) + ".xlsx");
        WriteWorkbook(single, {f.path});
        std::string rows;
        for (const std::string& line : ReadBack(dir, single, true))
            if (line.rfind("rows\t", 0) == 0) rows = line;
        EXPECT_EQ(rows, "rows\t" + std::to_string(f.records + 1)) << f.path;
    }
}
