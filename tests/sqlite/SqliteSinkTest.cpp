// The SQLite sink over the engine's own tables (written from the file format
// by the test writer, and the real fixture tables), read back through SQLite.
// Expected values are worked out by hand from the stored values.

#include "SqliteRead.h"
#include "engine/Exceptions.h"
#include "tests/export/FakeTable.h"
#include "tests/export/TempDir.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <cctype>
#include <set>

using namespace dorvek;
using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

constexpr double kMsPerDay = 86400000.0;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The names of a folder's entries.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// PRAGMA table_info: name, declared type, position in the primary key.
TRows TableInfo(const TDatabase& db, const std::string& table) {
    TRows rows;
    for (auto& row : db.Rows("SELECT name, type, pk FROM pragma_table_info(" + table + ")")) rows.push_back(row);
    return rows;
}

class SqliteSink : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    // Runs the tables into a new database at db.
    std::vector<TTableNotes> Convert(const std::vector<std::string>& paths) {
        TSqliteSink sink(db);
        return RunTables(sink, paths);
    }
    TempDir dir;
    std::string db = dir / "out.sqlite";
};

// ---- types and values ----

// Every field type: a record of values, one of edges and one of blanks.
std::string WriteAllTypes(const TempDir& dir) {
    const std::string path = dir / "types.db";
    MbWriter mb;
    ParadoxWriter w(path, Level::V7);
    const struct {
        char type;
        int size;
        const char* name;
    } fields[] = {{'A', 10, "Text"}, {'S', 0, "Short"}, {'I', 0, "Long"},    {'+', 0, "Auto"},  {'L', 0, "Yes"},
                  {'N', 0, "Num"},   {'$', 0, "Money"}, {'#', 2, "Price"},   {'D', 0, "Day"},   {'T', 0, "Clock"},
                  {'@', 0, "Stamp"}, {'Y', 3, "Raw"},   {'M', 12, "Memo"},   {'B', 14, "Data"}, {'F', 12, "Fmt"},
                  {'O', 10, "Ole"},  {'G', 10, "Picture"}};
    for (const auto& f : fields) w.AddField(f.type, f.size, f.name);
    // Text in code page 1252: E9 is "é".
    w.AddRecord({"Caf\xE9", -32767, 2147483647, 1, true, 1e16, 12.78, "4563.5", ParadoxDay(2018, 1, 31),
                 13 * 3600000 + 5 * 60000 + 250, ParadoxDay(2020, 2, 1) * kMsPerDay + 3661000,
                 Value::Raw(Bytes({0x00, 0x10, 0xFF})), mb.Store('M', 12, "line 1\r\nline 2\r\n", BlobPlace::Slot),
                 mb.Store('B', 14, std::string("\0\x01\xFF", 3), BlobPlace::Leader),
                 mb.Store('F', 12, std::string("fmt\0rich", 8), BlobPlace::Slot),
                 mb.Store('O', 10, std::string("OLE\0data", 8), BlobPlace::Slot),
                 mb.Store('G', 10, std::string("BM\0\x01", 4), BlobPlace::Single)});
    // Whole amounts stay REAL; the day and the time edges of the calendar.
    w.AddRecord({"a, \"b\"", 0, -2147483647, 2, false, 3.0, 5.0, "-0.5", ParadoxDay(1, 1, 1), 86399999,
                 ParadoxDay(9999, 12, 31) * kMsPerDay + 86399999, "abc", mb.Store('M', 12, "x", BlobPlace::Leader),
                 mb.Store('B', 14, "abcd", BlobPlace::Single), Value(), Value(), Value()});
    w.AddRecord(std::vector<Value>(17));
    w.Finish();
    mb.Write(dir / "types.mb");
    return path;
}

TEST_F(SqliteSink, EveryFieldTypeIsStoredAsWhatItIs) {
    const std::vector<TTableNotes> notes = Convert({WriteAllTypes(dir)});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Records, 3u);
    EXPECT_TRUE(notes[0].Warnings.empty());
    TDatabase out(db);
    EXPECT_EQ(TableInfo(out, "'types'"),
              (TRows{{Text("Text"), Text("TEXT"), Int(0)},      {Text("Short"), Text("INTEGER"), Int(0)},
                     {Text("Long"), Text("INTEGER"), Int(0)},   {Text("Auto"), Text("INTEGER"), Int(0)},
                     {Text("Yes"), Text("BOOLEAN"), Int(0)},    {Text("Num"), Text("REAL"), Int(0)},
                     {Text("Money"), Text("REAL"), Int(0)},     {Text("Price"), Text("TEXT"), Int(0)},
                     {Text("Day"), Text("DATE"), Int(0)},       {Text("Clock"), Text("TIME"), Int(0)},
                     {Text("Stamp"), Text("TIMESTAMP"), Int(0)}, {Text("Raw"), Text("BLOB"), Int(0)},
                     {Text("Memo"), Text("TEXT"), Int(0)},      {Text("Data"), Text("BLOB"), Int(0)},
                     {Text("Fmt"), Text("TEXT"), Int(0)},       {Text("Ole"), Text("BLOB"), Int(0)},
                     {Text("Picture"), Text("BLOB"), Int(0)}}));
    const TRows rows = out.Rows("SELECT * FROM types ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<TCell>{Text("Café"), Int(-32767), Int(2147483647), Int(1), Int(1), Real(1e16),
                                           Real(12.78), Text("4563.50"), Text("2018-01-31"), Text("13:05:00.250"),
                                           Text("2020-02-01 01:01:01"), Blob(Bytes({0x00, 0x10, 0xFF})),
                                           Text("line 1\r\nline 2\r\n"), Blob(std::string("\0\x01\xFF", 3)),
                                           Text("fmt"), Blob(std::string("OLE\0data", 8)),
                                           Blob(std::string("BM\0\x01", 4))}));
    EXPECT_EQ(rows[1], (std::vector<TCell>{Text("a, \"b\""), Int(0), Int(-2147483647), Int(2), Int(0), Real(3.0),
                                           Real(5.0), Text("-0.50"), Text("0001-01-01"), Text("23:59:59.999"),
                                           Text("9999-12-31 23:59:59.999"), Blob("abc"), Text("x"), Blob("abcd"),
                                           Null(), Null(), Null()}));
    EXPECT_EQ(rows[2], std::vector<TCell>(17, Null()));
    // SQLite's own date functions read the texts.
    EXPECT_EQ(out.Rows("SELECT date(Day, '+1 day'), strftime('%H:%M:%f', Clock), datetime(Stamp, '+1 second') "
                       "FROM types WHERE rowid = 1"),
              (TRows{{Text("2018-02-01"), Text("13:05:00.250"), Text("2020-02-01 01:01:02")}}));
}

// A NaN cannot be held: NULL, counted in the metadata and in a warning.
// Infinities are REAL values.
TEST_F(SqliteSink, NanIsNullAndCounted) {
    const std::string path = dir / "floats.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('N', "Num");
    w.AddField('$', "Money");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    w.AddRecord({nan, 1.5});
    w.AddRecord({inf, nan});
    w.AddRecord({-inf, nan});
    w.Finish();
    const std::vector<TTableNotes> notes = Convert({path});
    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT Num, Money FROM floats ORDER BY rowid"),
              (TRows{{Null(), Real(1.5)}, {Real(inf), Null()}, {Real(-inf), Null()}}));
    EXPECT_EQ(out.Rows("SELECT column_name, nan_nulls FROM _dorvek_columns ORDER BY position"),
              (TRows{{Text("Num"), Int(1)}, {Text("Money"), Int(2)}}));
    ASSERT_EQ(notes[0].Warnings.size(), 1u);
    EXPECT_EQ(notes[0].Warnings[0],
              "Uyarı: " + path + ": SQLite'ın tutamadığı 3 NaN sayı değeri \"floats\" tablosuna NULL olarak yazıldı.");
}

// ---- text ----

// Text and names go once from the table's code page into UTF-8.
TEST_F(SqliteSink, TurkishAndCyrillicText) {
    const std::string turkish = dir / "tr.db", russian = dir / "ru.db";
    {
        ParadoxWriter w(turkish, Level::V7, 2, 1254);
        w.AddField('A', 20, "Ad\xFD");                 // "Adı"
        w.AddRecord({"\xFE\xFD\xF0\xFC\xF6\xE7 \xDD\xD0"}); // "şığüöç İĞ"
        w.Finish();
    }
    {
        ParadoxWriter w(russian, Level::V7, 2, 1251);
        w.AddField('A', 20, "\xC8\xEC\xFF");   // "Имя"
        w.AddRecord({"\xCF\xF0\xE8\xE2\xE5\xF2"}); // "Привет"
        w.Finish();
    }
    Convert({turkish, russian});
    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT \"Adı\" FROM tr"), (TRows{{Text("şığüöç İĞ")}}));
    EXPECT_EQ(out.Rows("SELECT \"Имя\" FROM ru"), (TRows{{Text("Привет")}}));
}

// A table that records no code page is read in DOS code page 437 on every
// machine: 9E is the peseta sign there, where code page 857 has "Ş".
TEST_F(SqliteSink, TextOfATableWithoutCodePageIsCodePage437) {
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    const std::string path = dir / "dos.db";
    ParadoxWriter w(path, Level::V3, 2, 437);
    w.AddField('A', 4, "Name");
    w.AddRecord({"\x9E"});
    w.Finish();
    Convert({path});
    EXPECT_EQ(TDatabase(db).One("SELECT Name FROM dos"), Text("\xE2\x82\xA7"));
}

// Every byte value of a BLOB, a memo's line breaks, a graphic without its header.
TEST_F(SqliteSink, LargeObjectsByteForByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string path = dir / "lobs.db";
    MbWriter mb;
    ParadoxWriter w(path, Level::V7);
    w.AddField('B', 14, "Data");
    w.AddField('M', 12, "Note");
    w.AddField('G', 10, "Picture");
    w.AddRecord({mb.Store('B', 14, all, BlobPlace::Single), mb.Store('M', 12, "\r\n\r\nend\r", BlobPlace::Slot),
                 mb.Store('G', 10, all + all, BlobPlace::Slot)});
    // A memo empty up to its first zero byte is blank.
    w.AddRecord({mb.Store('B', 14, "\xFF", BlobPlace::Slot), mb.Store('M', 12, std::string("\0x", 2), BlobPlace::Slot),
                 Value()});
    w.Finish();
    mb.Write(dir / "lobs.mb");
    Convert({path});
    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT Data, Note, Picture, length(Picture) FROM lobs ORDER BY rowid"),
              (TRows{{Blob(all), Text("\r\n\r\nend\r"), Blob(all + all), Int(512)},
                     {Blob("\xFF"), Null(), Null(), Null()}}));
}

// Records go in many to a statement, their values copied meanwhile; a large
// value goes in at once from the table's own buffer, and a batch of large
// copies goes in early. Every record, in order, byte for byte.
TEST_F(SqliteSink, ManyRecordsAndLargeValuesInOrder) {
    auto data = [](int seq) {
        const std::size_t size = seq == 70 ? 100000 : (seq >= 200 && seq < 260 ? 30000 : 100);
        std::string bytes(size, static_cast<char>(seq));
        bytes.back() = '\xFF';
        return bytes;
    };
    const std::string path = dir / "many.db";
    MbWriter mb;
    ParadoxWriter w(path, Level::V7, 32);
    w.AddField('I', "Seq");
    w.AddField('B', 14, "Data");
    w.AddField('A', 8, "Name");
    for (int seq = 1; seq <= 300; ++seq) w.AddRecord({seq, mb.Store('B', 14, data(seq)), "n" + std::to_string(seq)});
    w.Finish();
    mb.Write(dir / "many.mb");
    Convert({path});
    TDatabase out(db);
    const TRows rows = out.Rows("SELECT Seq, Data, Name FROM many ORDER BY rowid");
    ASSERT_EQ(rows.size(), 300u);
    for (int seq = 1; seq <= 300; ++seq) {
        SCOPED_TRACE(seq);
        ASSERT_EQ(rows[seq - 1], (std::vector<TCell>{Int(seq), Blob(data(seq)), Text("n" + std::to_string(seq))}));
    }
}

// Bytes that differ from value to value: n of them from seed on, counting.
std::string Counted(std::size_t n, int seed) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i + static_cast<std::size_t>(seed) * 37) & 0xFF);
    return bytes;
}

// One value of the tables below: what the test writer stores, what SQLite
// must hold.
struct TIn {
    char Type = 0; // 0 (blank), 'I', 'M' or 'B'
    std::int64_t Integer = 0;
    std::string Bytes, Utf8; // memo: as stored (code page 1252) and in UTF-8
};
TIn N() { return {}; }
TIn I(std::int64_t v) { return {'I', v, {}, {}}; }
TIn M(std::string stored, std::string utf8) { return {'M', 0, std::move(stored), std::move(utf8)}; }
TIn B(std::string bytes) { return {'B', 0, std::move(bytes), {}}; }

// Small and large values mixed, in one batch's reach: every value, its
// storage class and the rows' order, whether a large BLOB goes in through
// incremental I/O (when only BLOBs and blanks follow it in its row: several
// in a row, small ones after a large one, one not a multiple of the pieces),
// stays bound (a text follows it; a key's BLOB, in a hostile header's key) or
// meets a key that breaks. A new database, added to one, and in memory.
TEST_F(SqliteSink, LargeValuesAmongSmallOnes) {
    const std::size_t kLarge = 300 * 1024, kHuge = (2u << 20) + 3, kBorrowed = 100 * 1024;
    const std::string longNote(400 * 1024, 'n');
    struct Case {
        std::string name;
        std::string fields; // the type letters, after the first field (always I "Id")
        int keys;
        std::vector<std::vector<TIn>> rows;
        std::string why; // the key's break, if it breaks
    };
    const std::vector<Case> cases = {
        {"tail", "MBB", 0,
         {{I(1), M("bir", "bir"), B(Counted(10, 1)), N()},
          {I(2), N(), B(Counted(kLarge, 2)), B(Counted(3, 2))},
          {I(3), M("\xFC\xE7", "\xC3\xBC\xC3\xA7"), B(Counted(kHuge, 3)), B(Counted(kLarge, 3))},
          {I(4), M("d\xF6rt", "d\xC3\xB6rt"), B(Counted(kBorrowed, 4)), N()},
          {I(5), M(longNote, longNote), B(Counted(1, 5)), B(Counted(kLarge, 5))}},
         ""},
        {"middle", "BM", 0,
         {{I(1), B(Counted(5, 1)), M("bir", "bir")},
          {I(2), B(Counted(kHuge, 2)), M("iki", "iki")},
          {I(3), B(Counted(kHuge, 3)), N()},
          {I(4), B(Counted(5, 4)), M("d\xF6rt", "d\xC3\xB6rt")}},
         ""},
        {"keyed", "B", 1, {{I(10), B("a")}, {I(20), N()}, {I(30), B(Counted(kHuge, 3))}, {I(40), B("d")}, {I(50), B("e")}}, ""},
        {"twice", "B", 1,
         {{I(10), B("a")}, {I(20), B("b")}, {I(30), B(Counted(kLarge, 3))}, {I(30), B(Counted(kHuge, 4))}, {I(50), B("e")}},
         "aynı anahtar ikinci kez, kayıt 4"},
        {"blobkey", "B", 2, {{I(1), B("a")}, {I(2), B("b")}, {I(3), B(Counted(kHuge, 3))}, {I(4), B("d")}, {I(5), B("e")}}, ""},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const std::string path = dir / (c.name + ".db");
        MbWriter mb;
        ParadoxWriter w(path, Level::V7);
        w.AddField('I', "Id");
        for (std::size_t i = 0; i < c.fields.size(); ++i) w.AddField(c.fields[i], 14, "F" + std::to_string(i + 1));
        if (c.keys > 0) w.SetPrimaryKeyFields(c.keys);
        for (const auto& row : c.rows) {
            std::vector<Value> values;
            for (const TIn& v : row)
                values.push_back(v.Type == 'I'   ? Value(static_cast<int>(v.Integer))
                                 : v.Type == 0   ? Value()
                                                 : mb.Store(v.Type, 14, v.Bytes));
            w.AddRecord(values);
        }
        w.Finish();
        mb.Write(dir / (c.name + ".mb"));
        paths.push_back(path);
    }
    auto check = [&](const TDatabase& out, const std::vector<TTableNotes>& notes) {
        for (std::size_t t = 0; t < cases.size(); ++t) {
            const Case& c = cases[t];
            SCOPED_TRACE(c.name);
            TRows expected;
            for (const auto& row : c.rows) {
                std::vector<TCell>& cells = expected.emplace_back();
                for (const TIn& v : row)
                    cells.push_back(v.Type == 'I' ? Int(v.Integer)
                                    : v.Type == 'M' ? Text(v.Utf8)
                                    : v.Type == 'B' ? Blob(v.Bytes)
                                                    : Null());
            }
            const TRows rows = out.Rows("SELECT * FROM \"" + c.name + "\" ORDER BY rowid");
            ASSERT_EQ(rows.size(), expected.size());
            for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_TRUE(rows[r] == expected[r]) << "record " << r + 1;
            if (c.why.empty()) {
                EXPECT_TRUE(notes[t].Warnings.empty());
            } else {
                ASSERT_EQ(notes[t].Warnings.size(), 1u);
                EXPECT_EQ(notes[t].Warnings[0], "Uyarı: " + paths[t] + ": kayıtlar birincil anahtara uymuyor (" + c.why +
                                                    "); \"" + c.name + "\" tablosu birincil anahtarsız yazıldı, " +
                                                    "anahtar alanlarına \"" + c.name + "_key\" dizini kondu.");
            }
        }
        EXPECT_EQ(out.One("PRAGMA integrity_check"), Text("ok"));
    };
    {
        SCOPED_TRACE("new");
        const std::vector<TTableNotes> notes = Convert(paths);
        check(TDatabase(db), notes);
    }
    {
        SCOPED_TRACE("appended");
        const std::string first = dir / "first.db", other = dir / "other.sqlite";
        {
            ParadoxWriter w(first, Level::V7);
            w.AddField('S', "N");
            w.AddRecord({1});
            w.Finish();
        }
        {
            TSqliteSink sink(other);
            RunTables(sink, {first});
        }
        TSqliteSink sink(other, TSqliteMode::Append);
        const std::vector<TTableNotes> notes = RunTables(sink, paths);
        check(TDatabase(other), notes);
    }
    {
        SCOPED_TRACE("in memory");
        TSqliteSink sink({}, TSqliteMode::Memory);
        const std::vector<TTableNotes> notes = RunTables(sink, paths);
        check(TDatabase(sink.Database()), notes);
    }
}

// A value or a row beyond SQLite's limit of a value's size (lowered here to
// 1 MiB) fails in SQLite's words and names the record, whether its BLOB
// would go in through incremental I/O (the last in its row), bound (a text
// follows), or the values fit but the row does not.
TEST_F(SqliteSink, BeyondSqlitesLimit) {
    const struct {
        const char* name;
        bool textLast;
        std::size_t blob, text;
    } cases[] = {{"last", false, 2u << 20, 10}, {"bound", true, 2u << 20, 10}, {"row", false, 700 * 1024, 700 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".db");
        {
            MbWriter mb;
            ParadoxWriter w(path, Level::V7);
            w.AddField('I', "Id");
            if (!c.textLast) w.AddField('M', 14, "Note");
            w.AddField('B', 14, "Data");
            if (c.textLast) w.AddField('M', 14, "Note");
            w.AddRecord({1, Value(), Value()});
            const Value note = mb.Store('M', 14, std::string(c.text, 't')), data = mb.Store('B', 14, Counted(c.blob, 2));
            w.AddRecord(c.textLast ? std::vector<Value>{2, data, note} : std::vector<Value>{2, note, data});
            w.Finish();
            mb.Write(dir / (std::string(c.name) + ".mb"));
        }
        TTable table;
        OpenForSqlite(table, path);
        table.First();
        TSqliteSink sink({}, TSqliteMode::Memory);
        sink.BeginRun();
        sqlite3_limit(sink.Database(), SQLITE_LIMIT_LENGTH, 1 << 20);
        TQuietGauge bar;
        TTableNotes notes;
        try {
            WriteTable(SinkTable(table, path), sink, bar, notes);
            ADD_FAILURE() << "a value beyond the limit went in";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("SQLite: \"") + c.name + "\" tablosu, kayıt 2: string or blob too big");
        }
        sink.Abort();
    }
}

// ---- keys ----

TEST_F(SqliteSink, KeyFieldsBecomeThePrimaryKey) {
    const std::string one = dir / "one.db", two = dir / "two.db";
    {
        ParadoxWriter w(one, Level::V7);
        w.AddField('I', "Id");
        w.AddField('A', 4, "Name");
        w.SetPrimaryKeyFields(1);
        for (int id : {1, 2, 5}) w.AddRecord({id, "n" + std::to_string(id)});
        w.Finish();
    }
    {
        ParadoxWriter w(two, Level::V7);
        w.AddField('A', 4, "Code");
        w.AddField('S', "Part");
        w.AddField('A', 4, "Rest");
        w.SetPrimaryKeyFields(2);
        w.AddRecord({"a", 1, "x"});
        w.AddRecord({"a", 2, "y"});
        // A blank in a text key: SQLite's primary keys take NULL.
        w.AddRecord({Value(), 1, "z"});
        w.Finish();
    }
    const std::vector<TTableNotes> notes = Convert({one, two});
    EXPECT_TRUE(notes[0].Warnings.empty());
    EXPECT_TRUE(notes[1].Warnings.empty());
    TDatabase out(db);
    EXPECT_EQ(TableInfo(out, "'one'"),
              (TRows{{Text("Id"), Text("INTEGER"), Int(1)}, {Text("Name"), Text("TEXT"), Int(0)}}));
    // One INTEGER key is the row id itself.
    EXPECT_EQ(out.Rows("SELECT rowid, Name FROM one ORDER BY rowid"),
              (TRows{{Int(1), Text("n1")}, {Int(2), Text("n2")}, {Int(5), Text("n5")}}));
    EXPECT_EQ(TableInfo(out, "'two'"), (TRows{{Text("Code"), Text("TEXT"), Int(1)},
                                              {Text("Part"), Text("INTEGER"), Int(2)},
                                              {Text("Rest"), Text("TEXT"), Int(0)}}));
    EXPECT_EQ(out.Rows("SELECT Code, Part FROM two ORDER BY rowid"),
              (TRows{{Text("a"), Int(1)}, {Text("a"), Int(2)}, {Null(), Int(1)}}));
    EXPECT_EQ(out.Rows("SELECT table_name, key_fields, primary_key FROM _dorvek_tables ORDER BY rowid"),
              (TRows{{Text("one"), Int(1), Int(1)}, {Text("two"), Int(2), Int(1)}}));
}

// Records that break the key (the same key twice, a blank row id) are all
// kept, in their order: the table loses the constraint, an index takes its place.
TEST_F(SqliteSink, RecordsThatBreakTheKeyAreAllKept) {
    struct Case {
        const char* name;
        std::vector<Value> ids;
        const char* why;
        int record;
    };
    // Many records go in many to a statement: the break is found in a batch too.
    std::vector<Value> lateTwice, lateBlank;
    for (int id = 1; id <= 200; ++id) {
        lateTwice.push_back(id);
        if (id == 150) lateTwice.push_back(id);
        lateBlank.push_back(id == 100 ? Value() : Value(id));
    }
    const Case cases[] = {
        {"twice", {1, 2, 2, 3}, "aynı anahtar ikinci kez", 3},
        {"blank", {1, Value(), 3}, "boş anahtar", 2},
        {"late_twice", lateTwice, "aynı anahtar ikinci kez", 151},
        {"late_blank", lateBlank, "boş anahtar", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".db");
        {
            ParadoxWriter w(path, Level::V7);
            w.AddField('I', "Id");
            w.AddField('S', "Seq");
            w.SetPrimaryKeyFields(1);
            int seq = 0;
            for (const Value& id : c.ids) w.AddRecord({id, ++seq});
            w.Finish();
        }
        fs::remove(db);
        const std::vector<TTableNotes> notes = Convert({path});
        TDatabase out(db);
        const std::string table = std::string("'") + c.name + "'";
        EXPECT_EQ(TableInfo(out, table),
                  (TRows{{Text("Id"), Text("INTEGER"), Int(0)}, {Text("Seq"), Text("INTEGER"), Int(0)}}));
        TRows expected;
        int seq = 0;
        for (const Value& id : c.ids)
            expected.push_back({id.kind() == Value::Kind::Null ? Null() : Int(id.integer()), Int(++seq)});
        EXPECT_EQ(out.Rows("SELECT Id, Seq FROM " + table + " ORDER BY rowid"), expected);
        const std::string index = std::string(c.name) + "_key";
        EXPECT_EQ(out.Rows("SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index'"),
                  (TRows{{Text(index), Text(c.name)}}));
        EXPECT_EQ(out.Rows("SELECT name FROM pragma_index_info('" + index + "')"), (TRows{{Text("Id")}}));
        EXPECT_EQ(out.One("SELECT primary_key FROM _dorvek_tables"), Int(0));
        EXPECT_EQ(out.One("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), Int(3))
            << "no table left over from the rebuild";
        ASSERT_EQ(notes[0].Warnings.size(), 1u);
        EXPECT_EQ(notes[0].Warnings[0], "Uyarı: " + path + ": kayıtlar birincil anahtara uymuyor (" + c.why +
                                            ", kayıt " + std::to_string(c.record) + "); \"" + c.name +
                                            "\" tablosu birincil anahtarsız yazıldı, anahtar alanlarına \"" +
                                            index + "\" dizini kondu.");
    }
}

// A key that is no row id breaks alike: two fields, the same pair twice.
TEST_F(SqliteSink, ARepeatedKeyOfTwoFields) {
    const std::string path = dir / "pairs.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('A', 4, "Code");
    w.AddField('S', "Part");
    w.SetPrimaryKeyFields(2);
    w.AddRecord({"a", 1});
    w.AddRecord({"a", 2});
    w.AddRecord({"a", 2});
    w.Finish();
    const std::vector<TTableNotes> notes = Convert({path});
    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT Code, Part FROM pairs ORDER BY rowid"),
              (TRows{{Text("a"), Int(1)}, {Text("a"), Int(2)}, {Text("a"), Int(2)}}));
    EXPECT_EQ(out.Rows("SELECT name FROM pragma_index_info('pairs_key')"), (TRows{{Text("Code")}, {Text("Part")}}));
    ASSERT_EQ(notes[0].Warnings.size(), 1u);
    EXPECT_NE(notes[0].Warnings[0].find("(aynı anahtar ikinci kez, kayıt 3)"), std::string::npos);
}

// ---- names ----

// Field names with quotes and statement text are names and nothing more; so
// is a table's file name with a line break.
TEST_F(SqliteSink, NamesWithQuotesAndStatements) {
    const std::vector<std::string> names = {"say \"hi\"", "x\"); DROP TABLE t; --", "\"", "a'b"};
    const std::string path = dir / "we\"ird; \n name.db";
    ParadoxWriter w(path, Level::V7);
    for (const std::string& name : names) w.AddField('S', name);
    w.AddRecord({1, 2, 3, 4});
    w.Finish();
    Convert({path});
    TDatabase out(db);
    EXPECT_EQ(out.Texts("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid"),
              (std::vector<std::string>{"_dorvek_tables", "_dorvek_columns", "we\"ird; \n name"}));
    EXPECT_EQ(out.Texts("SELECT name FROM pragma_table_info('we\"ird; \n name')"), names);
    EXPECT_EQ(out.Rows("SELECT * FROM \"we\"\"ird; \n name\""), (TRows{{Int(1), Int(2), Int(3), Int(4)}}));
}

// Control bytes, which the engine refuses in a table's field names, pass
// as they are from another source; a zero byte would end a statement: it
// becomes U+FFFD in table and column names, which stay apart.
TEST_F(SqliteSink, ControlBytesAndAZeroByteInNames) {
    const std::vector<std::string> names = {"two\r\nlines", "\x1b[31mred", "tab\there\x7f",
                                            std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"};
    std::vector<FakeColumn> columns;
    for (const std::string& name : names) columns.push_back({name, ftInteger});
    FakeTable fake(columns);
    fake.AddRecord({std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}, std::int64_t{5}});
    fake.Open();
    TSqliteSink sink(db);
    RunSources(sink, {{std::string("t\0x", 3), "fake.db", &fake}});
    EXPECT_EQ(sink.TableName(), "t\xEF\xBF\xBDx");
    TDatabase out(db);
    EXPECT_EQ(out.Texts("SELECT name FROM pragma_table_info('t\xEF\xBF\xBDx')"),
              (std::vector<std::string>{"two\r\nlines", "\x1b[31mred", "tab\there\x7f", "a\xEF\xBF\xBD" "b",
                                        "a\xEF\xBF\xBD" "b_2"}));
    EXPECT_EQ(out.Rows("SELECT * FROM \"t\xEF\xBF\xBDx\""), (TRows{{Int(1), Int(2), Int(3), Int(4), Int(5)}}));
}

// Tables named alike ignoring case, as SQLite compares names, get "_2" ...;
// names SQLite or the metadata keep are moved aside.
TEST_F(SqliteSink, TableNamesAreMadeUnique) {
    const std::vector<std::string> files = {"a/CUSTOMER.DB", "b/customer.db", "c/Customer_2.db", "sqlite_master.db",
                                            "_DORVEK_tables.db", "Çizelge.db", "çizelge.db"};
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        const std::string path = dir / file;
        fs::create_directories(fs::path(path).parent_path());
        ParadoxWriter w(path, Level::V7);
        w.AddField('S', "From");
        w.AddRecord({static_cast<int>(paths.size())});
        w.Finish();
        paths.push_back(path);
    }
    Convert(paths);
    TDatabase out(db);
    const TRows tables = out.Rows("SELECT table_name, source_path FROM _dorvek_tables ORDER BY rowid");
    const std::vector<std::string> expected = {"CUSTOMER", "customer_2", "Customer_2_2", "_sqlite_master",
                                               "_DORVEK_tables_2", "Çizelge", "çizelge"};
    ASSERT_EQ(tables.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tables[i][0], Text(expected[i]));
        EXPECT_EQ(tables[i][1], Text(paths[i]));
        EXPECT_EQ(out.One("SELECT \"From\" FROM \"" + expected[i] + "\""), Int(static_cast<std::int64_t>(i)));
    }
}

// A file name that is no UTF-8 is read in the code page of the table's text:
// DC DE DD are "ÜŞİ" in code page 1254.
TEST_F(SqliteSink, AFileNameThatIsNoUtf8) {
    const std::string path = dir / "M\xDC\xDETER\xDD.db";
    ParadoxWriter w(path, Level::V7, 2, 1254);
    w.AddField('S', "N");
    w.AddRecord({7});
    w.Finish();
    Convert({path});
    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT table_name, source_path FROM _dorvek_tables"),
              (TRows{{Text("MÜŞTERİ"), Text((dir / "MÜŞTERİ.db"))}}));
    EXPECT_EQ(out.One("SELECT N FROM \"MÜŞTERİ\""), Int(7));
}

// ---- metadata ----

TEST_F(SqliteSink, MetadataDescribesTablesAndColumns) {
    const std::string plain = dir / "prices.db", locked = dir / "locked.db";
    {
        ParadoxWriter w(plain, Level::V4, 2, 1254);
        w.AddField('I', "Id");
        w.AddField('#', 2, "Price");
        w.AddField('$', "Amount");
        w.AddField('A', 7, "Name");
        w.SetPrimaryKeyFields(1);
        w.AddRecord({1, "1.5", 2.0, "x"});
        w.AddRecord({2, "-3", 4.25, "y"});
        w.Finish();
    }
    {
        ParadoxWriter w(locked, Level::V3, 2, 437);
        w.AddField('L', "Ok");
        w.SetPassword("gizli");
        w.AddRecord({true});
        w.Finish();
    }
    TSqliteSink sink(db);
    std::vector<TTableNotes> notes;
    TQuietGauge bar;
    sink.BeginRun();
    for (const std::string& path : {plain, locked}) {
        TTable table;
        table.Options.Passwords = std::vector<std::string>{"gizli"};
        table.Options.PasswordPrompt = TPasswordPrompt();
        OpenForSqlite(table, path);
        WriteTable(SinkTable(table, path), sink, bar, notes.emplace_back());
    }
    sink.EndRun();

    TDatabase out(db);
    EXPECT_EQ(out.Rows("SELECT * FROM _dorvek_tables ORDER BY rowid"),
              (TRows{{Text("prices"), Text(plain), Int(2), Int(2), Text("4.x"), Int(1254), Text("header"), Int(0),
                      Int(1), Int(1)},
                     {Text("locked"), Text(locked), Int(1), Int(1), Text("3.0"), Int(437), Text("locale"), Int(1),
                      Int(0), Int(0)}}));
    EXPECT_EQ(out.Rows("SELECT * FROM _dorvek_columns ORDER BY rowid"),
              (TRows{{Text("prices"), Text("Id"), Int(1), Text("I"), Text("Long"), Int(4), Null(), Null(), Int(1),
                      Null()},
                     {Text("prices"), Text("Price"), Int(2), Text("#"), Text("BCD"), Int(2), Int(32), Int(2), Int(0),
                      Null()},
                     {Text("prices"), Text("Amount"), Int(3), Text("$"), Text("Money"), Int(8), Null(), Null(),
                      Int(0), Int(0)},
                     {Text("prices"), Text("Name"), Int(4), Text("A"), Text("Alpha"), Int(7), Null(), Null(), Int(0),
                      Null()},
                     {Text("locked"), Text("Ok"), Int(1), Text("L"), Text("Logical"), Int(1), Null(), Null(), Int(0),
                      Null()}}));
    EXPECT_EQ(out.Rows("SELECT Id, Price, Amount FROM prices ORDER BY Id"),
              (TRows{{Int(1), Text("1.50"), Real(2.0)}, {Int(2), Text("-3.00"), Real(4.25)}}));
}

// ---- the database as a whole ----

// An empty table is a table without rows; the folder holds the database and
// nothing else (no journal, no temporary file).
TEST_F(SqliteSink, NothingButTheDatabaseIsLeft) {
    const std::string path = dir / "empty.db";
    ParadoxWriter w(path, Level::V7);
    w.AddField('A', 4, "Name");
    w.Finish();
    WriteFile(db, "an old file");
    Convert({path});
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"empty.db", "out.sqlite"}));
    TDatabase out(db);
    EXPECT_EQ(out.One("SELECT count(*) FROM empty"), Int(0));
    EXPECT_EQ(out.One("SELECT records FROM _dorvek_tables"), Int(0));
    EXPECT_EQ(out.One("PRAGMA integrity_check"), Text("ok"));
}

// A failure mid-way (a memo whose .MB is missing, in the second table)
// leaves no database and an existing one as it was.
TEST_F(SqliteSink, AFailureMidWayLeavesNothing) {
    const std::string good = dir / "good.db", bad = dir / "bad.db";
    {
        ParadoxWriter w(good, Level::V7);
        w.AddField('S', "N");
        w.AddRecord({1});
        w.Finish();
    }
    {
        MbWriter mb;
        ParadoxWriter w(bad, Level::V7);
        w.AddField('M', 20, "Note");
        w.AddRecord({mb.Store('M', 20, "short", BlobPlace::Leader)});
        w.AddRecord({mb.Store('M', 20, "kept in the missing .MB", BlobPlace::Slot)});
        w.Finish();
    }
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an old file" : "new");
        if (existing) WriteFile(db, "the old database");
        EXPECT_THROW(Convert({good, bad}), EDatabaseError);
        std::set<std::string> left = {"bad.db", "good.db"};
        if (existing) {
            left.insert("out.sqlite");
            EXPECT_EQ(ReadFile(db), "the old database");
        }
        EXPECT_EQ(Entries(dir.path()), left);
    }
}

// A table source that fails while a record is read; and a full disk.
TEST_F(SqliteSink, AFailingSourceOrAFullDiskLeavesNothing) {
    FakeTable fake({{"N", ftInteger}});
    for (int i = 1; i <= 3; ++i) fake.AddRecord({std::int64_t{i}});
    fake.failReadAtRecord = 3;
    fake.Open();
    {
        TSqliteSink sink(db);
        EXPECT_THROW(RunSources(sink, {{"fake", "fake", &fake}}), EDatabaseError);
    }
    EXPECT_TRUE(Entries(dir.path()).empty());

    const std::string path = dir / "big.db";
    {
        ParadoxWriter w(path, Level::V7, 32);
        w.AddField('A', 200, "Text");
        for (int i = 0; i < 2000; ++i) w.AddRecord({std::string(200, static_cast<char>('a' + i % 26))});
        w.Finish();
    }
    try {
        FileSizeLimit limit(64 * 1024);
        Convert({path});
        ADD_FAILURE() << "a database beyond the limit was written";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EFBIG) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("SQLite: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"big.db"});
}

// SQLite has no table without columns: such a table fails, by name.
TEST_F(SqliteSink, ATableWithoutColumnsFails) {
    FakeTable fake({});
    fake.AddRecord({});
    fake.Open();
    TSqliteSink sink(db);
    try {
        RunSources(sink, {{"bare", "bare.db", &fake}});
        ADD_FAILURE() << "a table without columns was written";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "SQLite: \"bare\" tablosu oluşturulamadı: tablonun hiç alanı yok");
    }
    EXPECT_TRUE(Entries(dir.path()).empty());
}

// Append: the tables join those already there in one transaction; a name
// already there fails before anything is written, and the database stays
// as it was, byte for byte.
TEST_F(SqliteSink, AppendAndItsClash) {
    auto table = [&](const std::string& name, int value) {
        const std::string path = dir / name;
        fs::create_directories(fs::path(path).parent_path());
        ParadoxWriter w(path, Level::V7);
        w.AddField('S', "N");
        w.AddRecord({value});
        w.Finish();
        return path;
    };
    const std::string a = table("A.db", 1), b = table("B.db", 2), c = table("C.db", 3), lowerA = table("sub/a.db", 4);
    Convert({a});
    {
        TSqliteSink sink(db, TSqliteMode::Append);
        RunTables(sink, {b});
    }
    {
        TDatabase out(db);
        EXPECT_EQ(out.Rows("SELECT table_name, records FROM _dorvek_tables ORDER BY rowid"),
                  (TRows{{Text("A"), Int(1)}, {Text("B"), Int(1)}}));
        EXPECT_EQ(out.Rows("SELECT (SELECT N FROM A), (SELECT N FROM B)"), (TRows{{Int(1), Int(2)}}));
    }
    const std::string before = ReadFile(db);
    for (const std::string& clash : {a, lowerA}) {
        SCOPED_TRACE(clash);
        TSqliteSink sink(db, TSqliteMode::Append);
        try {
            RunTables(sink, {c, clash});
            ADD_FAILURE() << "the clash was not found";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "SQLite: veritabanında \"" + fs::path(clash).stem().string() +
                                                 "\" adı zaten var; " + clash + " eklenmedi: " + db);
        }
        EXPECT_EQ(ReadFile(db), before);
        EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"A.db", "B.db", "C.db", "out.sqlite", "sub"}));
    }
    // A clash of a run's third table takes back the two before it.
    {
        TSqliteSink sink(db, TSqliteMode::Append);
        RunTables(sink, {c, table("d/C.db", 5)});
    }
    {
        TSqliteSink sink(db, TSqliteMode::Append);
        EXPECT_THROW(RunTables(sink, {table("e/D.db", 6), table("f/D.db", 7), table("g/c.db", 8)}), Exception);
    }
    TDatabase out(db);
    EXPECT_EQ(out.Texts("SELECT table_name FROM _dorvek_tables ORDER BY rowid"),
              (std::vector<std::string>{"A", "B", "C", "C_2"}));
}

TEST_F(SqliteSink, AppendNeedsADatabase) {
    const std::string path = dir / "t.db";
    {
        ParadoxWriter w(path, Level::V7);
        w.AddField('S', "N");
        w.Finish();
    }
    {
        TSqliteSink sink(db, TSqliteMode::Append);
        EXPECT_THROW(RunTables(sink, {path}), EInOutError);
    }
    EXPECT_FALSE(fs::exists(db));
    WriteFile(db, "no database at all, but long enough to have a header of one..................");
    const std::string before = ReadFile(db);
    {
        TSqliteSink sink(db, TSqliteMode::Append);
        EXPECT_THROW(RunTables(sink, {path}), Exception);
    }
    EXPECT_EQ(ReadFile(db), before);
}

// A database is renamed into place: a device cannot be one.
TEST_F(SqliteSink, ADeviceIsNoDatabase) {
    const std::string path = dir / "t.db";
    {
        ParadoxWriter w(path, Level::V7);
        w.AddField('S', "N");
        w.Finish();
    }
    TSqliteSink sink("/dev/null");
    try {
        RunTables(sink, {path});
        ADD_FAILURE() << "a database was written into a device";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "SQLite: veritabanı sıradan bir dosya olmalı: /dev/null");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The fuzzer's way: a database in memory, read through the sink.
TEST_F(SqliteSink, InMemory) {
    TTable table;
    const std::string path = WriteAllTypes(dir);
    OpenForSqlite(table, path);
    TSqliteSink sink({}, TSqliteMode::Memory);
    RunSources(sink, {SinkTable(table, path)});
    ASSERT_NE(sink.Database(), nullptr);
    TDatabase out(sink.Database());
    EXPECT_EQ(out.One("SELECT count(*) FROM types"), Int(3));
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"types.db", "types.mb"}));
}

// ---- the real tables ----

// Every fixture table in one database, each with the records its header
// counts; the protected one without its password fails to open.
TEST_F(SqliteSink, EveryFixtureTable) {
    std::vector<std::string> paths;
    for (const char* folder : {DORVEK_FIXTURES "/paradox", DORVEK_FIXTURES "/paradox-mb"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string extension = entry.path().extension().string();
            for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (extension == ".db") paths.push_back(entry.path().string());
        }
    std::sort(paths.begin(), paths.end());
    ASSERT_GE(paths.size(), 34u);
    TSqliteSink sink(db);
    TQuietGauge bar;
    sink.BeginRun();
    std::vector<std::pair<std::string, std::uint32_t>> converted;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TTable table;
        table.Options.PasswordPrompt = TPasswordPrompt();
        table.Options.Passwords = std::vector<std::string>{};
        if (path.ends_with("/encrypted.db")) {
            EXPECT_THROW(OpenForSqlite(table, path), EDatabaseError);
            continue;
        }
        OpenForSqlite(table, path);
        const std::uint32_t header = table.Facts()->HeaderRecords;
        TTableNotes notes;
        WriteTable(SinkTable(table, path), sink, bar, notes);
        EXPECT_EQ(notes.Records, header);
        EXPECT_TRUE(notes.Warnings.empty()) << notes.Warnings.front();
        converted.emplace_back(sink.TableName(), header);
    }
    sink.EndRun();
    TDatabase out(db);
    EXPECT_EQ(out.One("SELECT count(*) FROM _dorvek_tables"), Int(static_cast<std::int64_t>(converted.size())));
    for (const auto& [name, header] : converted) {
        SCOPED_TRACE(name);
        EXPECT_EQ(out.One("SELECT count(*) FROM \"" + name + "\""), Int(header));
        EXPECT_EQ(out.Rows("SELECT records, header_records FROM _dorvek_tables WHERE table_name = '" + name + "'"),
                  (TRows{{Int(header), Int(header)}}));
    }
    EXPECT_EQ(out.One("PRAGMA integrity_check"), Text("ok"));
}

} // namespace
