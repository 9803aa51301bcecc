// The real tables: structure, counts and values worked out from their hex dumps.
#include "TableTestSupport.h"

#include "engine/CodePage.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace dorvek {
namespace {

using namespace testing;

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { UseCLocale(); }
    void Open(const std::string& name) {
        PointAt(table, FixturePath(name));
        table.Open();
    }
    TField* F(const char* name) { return table.FieldByName(name); }
    TTable table;
};

struct Expected {
    const char* file;
    int version;
    int codePage;
    int records;
    const char* fields; // name:data type:size
};

// Data types: 1 string, 2 smallint, 3 integer, 5 boolean, 6 float, 7 currency, 8 BCD,
// 9 date, 10 time, 11 date-time, 12 bytes, 14 autoinc, 16 memo, 17 graphic, 18 formatted memo, 19 OLE.
const Expected kTables[] = {
    {"A.db", 11, 1252, 3, "A:3:0"},
    {"AREACODE.DB", 9, 437, 135, "Area Code:1:3 Country:1:30 Full State:1:21 State:1:2"},
    {"CONTACTS.DB", 12, 437, 55, "Last Name:1:10 First Name:1:20 Company:1:30 Phone:1:15"},
    {"CUSTOMER.DB", 12, 1252, 20,
     "CustNo:14:0 FirstName:1:51 LastName:1:50 EMail:1:100 Street:1:30 City:1:15 State/Prov:1:20 "
     "Zip/Postal Code:1:10 Comments:16:0 DateEntered:9:0"},
    {"DECIMAL.DB", 12, 1252, 9, "DECIMAL:6:0"},
    {"GENERAL.DB", 11, 936, 3, "ID:3:0 NAME:1:25 MONEYS:7:0"},
    {"ROMAN8.db", 9, kCodePageRoman8, 1, "A:1:20"},
    {"SERVER.DB", 12, 1252, 4, "REQTYPE:1:1 URI:1:80 LIBRARY:1:255 HANDLER:1:80"},
    {"STATES.DB", 3, 437, 53, "Abv:1:2 State:1:14 Zip From:1:3 Zip To:1:3"},
    {"bcd.db", 11, 850, 3, "A:8:0 B:8:0 C:8:0"},
    {"bytes.db", 11, 850, 1, "BYTES:12:255"},
    {"case.db", 9, 1252, 1, "C:1:10"},
    {"date35.db", 4, 437, 3, "DATE:9:0"},
    {"date4.db", 9, 850, 3, "DATE:9:0"},
    {"date5.db", 11, 850, 3, "DATE:9:0 TIME:10:0"},
    {"date7.db", 11, 850, 5, "DATE:9:0 TIME:10:0"},
    {"destination.db", 11, 850, 1, "ID:14:0 NAME:1:50"},
    {"fk1.db", 11, 850, 0, "ID:14:0 FK:3:0"},
    {"fmemo.db", 11, 850, 2, "Id:14:0 FMEMO:18:0"},
    {"graphic240.db", 11, 850, 1, "Id:14:0 Graph:17:0"},
    {"joina.db", 9, 1252, 3, "ID:2:0"},
    {"logical.db", 11, 1252, 4, "BOOL:5:0"},
    {"long.db", 11, 850, 3, "Id:14:0 LONG:3:0"},
    {"memo.db", 11, 850, 2, "Id:14:0 MEMO:16:0"},
    {"ole.db", 11, 850, 1, "Id:14:0 OLE:19:0"},
    {"paradox-ascii.db", 9, 850, 0, "A:1:20"},
    {"tblsttes.DB", 12, 437, 58,
     "State:1:2 Time Zone:1:50 Full State Name:1:30 Capital:1:14 Year Settled:1:255 Date Admitted:9:0 "
     "Admitted Order:2:0 Long:2:0 Wide:2:0 Area SQ MI Land:3:0 Area SQ MI Water:3:0 "
     "Area SQ MI Land + Water:3:0 Rank in Area:3:0"},
    {"timestamp.db", 11, 850, 2, "Timestamp:11:0"},
};

TEST_F(Fixture, EveryTableOpensWithItsStructureAndRecords) {
    for (const Expected& e : kTables) {
        SCOPED_TRACE(e.file);
        TTable t;
        PointAt(t, FixturePath(e.file));
        ASSERT_NO_THROW(t.Open());
        EXPECT_EQ(t.Reader()->Version(), e.version);
        EXPECT_EQ(t.Reader()->CodePage(), e.codePage);
        EXPECT_EQ(FieldList(t), e.fields);
        EXPECT_EQ(t.RecordCount(), e.records);
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(t.RecNo(), ++n);
        EXPECT_EQ(n, e.records);
        t.Close();
        EXPECT_FALSE(t.Active());
    }
}

// The header's file type and key field count (u16 at 0x23), read off the hex
// dumps; the header is readable without the password of a protected table.
TEST_F(Fixture, FileTypeAndKeyFieldsOfTheHeader) {
    struct Case {
        const char* file;
        int fileType;
        int keyFields;
    };
    const Case cases[] = {
        {"STATES.DB", 0, 1}, {"CUSTOMER.DB", 0, 1}, {"SERVER.DB", 0, 2},
        {"CONTACTS.DB", 2, 0}, {"encrypted.db", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TParadoxReader reader(std::make_unique<TFileSource>(FixturePath(c.file)), c.file,
                              WithLocaleDefaults(TCodePageOptions{}));
        EXPECT_EQ(reader.FileType(), c.fileType);
        EXPECT_EQ(reader.PrimaryKeyFields(), c.keyFields);
    }
}

TEST_F(Fixture, PasswordProtectedTableFailsToOpen) {
    PointAt(table, FixturePath("encrypted.db"));
    try {
        table.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("password-protected"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("encrypted.db"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(table.Active());
}

TEST_F(Fixture, MissingFileAndFolderAreNamed) {
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {FixturePath("NOSUCH.DB"), "Cannot open table '" + FixturePath("NOSUCH.DB") + "': No such file"},
        {std::string(DORVEK_FIXTURES), "not a regular file"},
        {FixturePath("A.PX"), "an index file, not a table"},
    };
    for (const Case& c : cases) {
        TTable t;
        PointAt(t, c.path);
        try {
            t.Open();
            ADD_FAILURE() << c.path << " opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t.Active());
    }
}

TEST_F(Fixture, ReadingChangesNothingAndLeavesNoFiles) {
    namespace fs = std::filesystem;
    const fs::path dir = TempTablePath("untouched");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(FixturePath("CUSTOMER.DB"), dir / "CUSTOMER.DB");
    fs::permissions(dir / "CUSTOMER.DB", fs::perms::owner_read);
    const auto before = fs::last_write_time(dir / "CUSTOMER.DB");
    TTable t;
    t.DatabaseName = dir.string() + "/";
    t.TableName = "CUSTOMER.DB";
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) t.Fields(1)->AsBytes();
    t.Close();
    EXPECT_EQ(ReadFile((dir / "CUSTOMER.DB").string()), ReadFile(FixturePath("CUSTOMER.DB")));
    EXPECT_EQ(fs::last_write_time(dir / "CUSTOMER.DB"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::permissions(dir / "CUSTOMER.DB", fs::perms::owner_all);
    fs::remove_all(dir);
}

TEST_F(Fixture, IntegersAndBlanks) {
    // long.db: 80 00 00 01 | 80 00 00 01, ... 80 00 00 03 | 00 00 00 00
    Open("long.db");
    const int ids[] = {1, 2, 3};
    const int longs[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i, table.Next()) {
        EXPECT_EQ(F("Id")->AsInteger(), ids[i]);
        EXPECT_EQ(F("long")->AsInteger(), longs[i]);
        EXPECT_EQ(F("LONG")->IsNull(), i == 2);
    }
    EXPECT_TRUE(table.Eof());
}

TEST_F(Fixture, MoneyAndLargeIntegers) {
    // GENERAL.DB record 3: ID 93 DE 43 55 = 0x13DE4355; MONEYS C0 52 C0 ... = 75.0
    Open("GENERAL.DB");
    table.Next();
    EXPECT_EQ(F("NAME")->AsBytes(), "Katty");
    EXPECT_EQ(F("MONEYS")->AsFloat(), 150.0);
    table.Next();
    EXPECT_EQ(F("ID")->AsInteger(), 333333333);
    EXPECT_EQ(F("NAME")->AsBytes(), "Elizabet");
    EXPECT_EQ(F("MONEYS")->AsFloat(), 75.0);
}

TEST_F(Fixture, NegativeAndFractionalDoubles) {
    // DECIMAL.DB: 3F 96 FF.. = -200, 3F CB FF.. = -20, 40 0F FF.. = -1, BF F0 00.. = 1,
    // C0 34 .. = 20, C0 69 .. = 200, C0 69 0B 85 1E B8 51 EC = 200.36, BF F5 EB 85 .. = 1.37,
    // 40 09 CE D9 16 87 2B 01 = -1.387
    Open("DECIMAL.DB");
    const double values[] = {-200, -20, -1, 1, 20, 200, 200.36, 1.37, -1.387};
    for (double v : values) {
        EXPECT_DOUBLE_EQ(table.Fields(0)->AsFloat(), v);
        table.Next();
    }
    EXPECT_TRUE(table.Eof());
}

TEST_F(Fixture, DatesTimesAndTimestamps) {
    // date7.db: 80 0B 3D B7 = day 736695 (2018-01-01) = 43101 after 1899-12-30;
    // 82 25 51 00 = 36 000 000 ms (10:00); record 4 blank date, record 5 blank time.
    Open("date7.db");
    struct Row {
        double date;
        double time;
    };
    const Row rows[] = {{43101, 36000000}, {43132, 37800000}, {43102, 33925000}, {-1, 36000000}, {43101, -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(F("DATE")->IsNull(), r.date < 0);
        EXPECT_EQ(F("TIME")->IsNull(), r.time < 0);
        if (r.date >= 0) {
            EXPECT_EQ(F("DATE")->AsDateTime(), r.date);
        }
        if (r.time >= 0) {
            EXPECT_DOUBLE_EQ(F("TIME")->AsDateTime(), r.time / 86400000.0);
        }
        table.Next();
    }
    table.Close();

    // timestamp.db: blank, then C2 CC F9 8A CB 19 34 00 = 63 716 202 001 000 ms =
    // day 737456 (2020-02-01) + 3 601 000 ms (01:00:01).
    Open("timestamp.db");
    EXPECT_TRUE(table.Fields(0)->IsNull());
    table.Next();
    EXPECT_DOUBLE_EQ(table.Fields(0)->AsDateTime(), 43862 + 3601000 / 86400000.0);
    table.Close();

    // tblsttes.DB: Alabama admitted 80 0A 23 26 = day 664358 (1819-12-14), before 1899-12-30.
    Open("tblsttes.DB");
    EXPECT_EQ(F("Date Admitted")->AsDateTime(), 715147 - 693594);
    EXPECT_TRUE(F("Long")->IsNull());
    EXPECT_EQ(F("Wide")->AsInteger(), 3810);
    EXPECT_EQ(F("Area SQ MI Land")->AsInteger(), 570374);
    table.Next();
    EXPECT_EQ(F("State")->AsBytes(), "AL");
    EXPECT_EQ(F("Date Admitted")->AsDateTime(), -29236);
    EXPECT_EQ(F("Admitted Order")->AsInteger(), 22);
    EXPECT_EQ(F("Area SQ MI Land + Water")->AsInteger(), 52423);
}

TEST_F(Fixture, LogicalBcdAndBytes) {
    Open("logical.db"); // 81 80 81 81
    const bool values[] = {true, false, true, true};
    for (bool v : values) {
        EXPECT_EQ(table.Fields(0)->AsBoolean(), v);
        table.Next();
    }
    table.Close();

    // bcd.db: C2 00.. 01 23 = 1.23; C0 00.. 01 = 1; E0 12 29 99 .. 0B .. = 0.123 after rounding
    Open("bcd.db");
    const char* texts[3][3] = {{"1.23", "1", "0.123"}, {"-1.23", "-1", "-0.123"}, {"0", "", "0.9999"}};
    for (auto& row : texts) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(table.Fields(i)->AsBytes(), row[i]);
            EXPECT_EQ(table.Fields(i)->IsNull(), *row[i] == 0);
        }
        table.Next();
    }
    table.First();
    EXPECT_DOUBLE_EQ(F("A")->AsFloat(), 1.23);
    table.Close();

    // bytes.db: 31 00 32 00 33 00 then zeros, all 255 bytes delivered as stored.
    Open("bytes.db");
    std::string expected("1\0" "2\0" "3\0", 6);
    expected.resize(255, '\0');
    EXPECT_EQ(table.Fields(0)->AsBytes(), expected);
}

// The program runs under the user's locale, where the decimal point can be a
// comma; BCD text always has ".", and must read the same.
class CommaDecimalPoint {
public:
    CommaDecimalPoint() {
        for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (Use(name)) return;
        // A fresh machine has only C and POSIX: the build makes a Turkish one.
        const char* saved = std::getenv("LOCPATH");
        if (saved) savedPath_ = saved;
        hadPath_ = saved != nullptr;
        setenv("LOCPATH", DORVEK_TEST_LOCALES, 1);
        changedPath_ = true;
        Use("tr_TR.UTF-8");
    }
    ~CommaDecimalPoint() {
        std::setlocale(LC_NUMERIC, "C");
        if (!changedPath_) return;
        if (hadPath_)
            setenv("LOCPATH", savedPath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool Active() const { return active_; }

private:
    bool Use(const char* name) {
        active_ = std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",";
        return active_;
    }
    bool active_ = false;
    bool changedPath_ = false;
    bool hadPath_ = false;
    std::string savedPath_;
};

TEST_F(Fixture, BcdNumbersReadTheSameUnderACommaDecimalPoint) {
    CommaDecimalPoint comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    ASSERT_EQ(std::strtod("1.23", nullptr), 1.0); // what the C library's reading would give
    // bcd.db, as in LogicalBcdAndBytes: 1.23 1 0.123 / -1.23 -1 -0.123 / 0 blank 0.9999
    Open("bcd.db");
    const double values[3][3] = {{1.23, 1, 0.123}, {-1.23, -1, -0.123}, {0, 0, 0.9999}};
    for (auto& row : values) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(table.Fields(i)->AsFloat(), row[i]) << table.RecNo() << " " << i;
        table.Next();
    }
}

TEST_F(Fixture, TextIsConvertedIntoTheAnsiCodePage) {
    // ROMAN8.db: EB F8 BE F4 in HP Roman-8 are S caron, one half, f hook, pilcrow:
    // 8A BD 83 B6 in code page 1252.
    Open("ROMAN8.db");
    EXPECT_EQ(table.Fields(0)->AsBytes(), "\x8A\xBD\x83\xB6");
    table.Close();

    setenv("LC_ALL", "ru_RU.UTF-8", 1); // 1251 has only the pilcrow
    Open("ROMAN8.db");
    EXPECT_EQ(table.AnsiCodePage(), 1251);
    EXPECT_EQ(table.Fields(0)->AsBytes(), "???\xB6");
}

TEST_F(Fixture, TableTextAndMemos) {
    Open("CUSTOMER.DB");
    EXPECT_EQ(F("CustNo")->AsInteger(), 1);
    EXPECT_EQ(F("FirstName")->AsBytes(), "Luke");
    EXPECT_EQ(F("EMail")->AsBytes(), "luke@fun.com");
    EXPECT_FALSE(F("Comments")->IsNull());
    table.Next();
    EXPECT_EQ(F("email")->AsBytes(), "fmallory@freeport.org");
    table.Next();
    EXPECT_EQ(F("EMAIL")->AsBytes(), "lpetzold@earthenwear.com");
    table.Close();

    // STATES.DB, a 3.0 table with a header of 0xDD bytes: "AK", "Alaska", "995", "999".
    Open("STATES.DB");
    EXPECT_EQ(table.Reader()->HeaderSize(), 0xDD);
    EXPECT_EQ(F("Abv")->AsBytes(), "AK");
    EXPECT_EQ(F("State")->AsBytes(), "Alaska");
    EXPECT_EQ(F("Zip From")->AsBytes(), "995");
    EXPECT_EQ(F("Zip To")->AsBytes(), "999");
}

} // namespace
} // namespace dorvek
