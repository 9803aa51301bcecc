// SQLite dumps loaded with the sqlite3 shell as it comes, read back with
// each value's storage class and compared with the csv layout.

#include "AllTypes.h"
#include "ConsumerTest.h"
#include "Hostile.h"
#include "Servers.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dorvek;
using namespace dorvek::test;

namespace {

const TSqlOptions kSqlite{TSqlDialect::Sqlite, false, false};

std::string Quoted(std::string_view name) { return QuotedName(name, '"'); }

std::string NameLiteral(std::string_view name) { return "CAST(X'" + Hex(name) + "' AS TEXT)"; }

std::string Query(const std::string& database, const std::string& sql) {
    const TRunResult r = Sqlite(database, {"-noheader", "-list"}, sql);
    EXPECT_TRUE(r.Ok()) << sql << "\n" << r.Shown();
    return r.Out;
}

std::vector<std::string> ColumnNames(const std::string& database, const std::string& table) {
    std::vector<std::string> names;
    for (const std::string& hex : Lines(Query(database, "SELECT hex(name) FROM pragma_table_info(" + NameLiteral(table) +
                                                            ") ORDER BY cid")))
        names.push_back(Unhex(hex));
    return names;
}

// The storage class a value of the type must have.
const char* StorageClass(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftBoolean: return "integer";
    case ftFloat: case ftCurrency: return "real";
    default: return IsBinaryType(type) ? "blob" : "text";
    }
}

// Each value as "N", or its storage class and its bytes in hexadecimal (a
// REAL by the 17 digits that read back as the same double). A value of
// another storage class than its type's fails the test.
std::vector<TRow> ReadBack(const std::string& database, const std::string& table,
                           const std::vector<TColumnInfo>& columns) {
    const std::vector<std::string> names = ColumnNames(database, table);
    const std::string select = SelectList(names, columns, '"', [](const std::string& c, TFieldType type) {
        const bool real = type == ftFloat || type == ftCurrency;
        const std::string value = real ? "printf('%!.17g', " + c + ")" : c;
        return "CASE WHEN " + c + " IS NULL THEN 'N' ELSE typeof(" + c + ") || ':' || hex(" + value + ") END";
    });
    return TaggedRows(Query(database, "SELECT " + select + " FROM " + Quoted(table)), '|',
                      [&](std::size_t i, const std::string& cell) {
                          const TFieldType type = i < columns.size() ? columns[i].Type : ftUnknown;
                          const std::size_t colon = cell.find(':');
                          EXPECT_EQ(cell.substr(0, colon), StorageClass(type)) << (i < names.size() ? names[i] : "");
                          const std::string hex = cell.substr(colon + 1);
                          return CanonicalSqlite(type, IsBinaryType(type) ? hex : Unhex(hex));
                      });
}

const TConsumer kConsumer{
    TSqlDialect::Sqlite,
    kSqliteFloats,
    [](const std::string& name, const TempDir& dir) { return dir / (name + ".sqlite"); },
    [](const std::string& database, const std::string& dump) { return Sqlite(database, {}, "", dump); },
    Query,
    ReadBack,
    [](const std::string& table) {
        return "SELECT count(*) FROM pragma_table_info(" + NameLiteral(table) + ") WHERE pk > 0";
    },
};

// The database holds the table's dump.
TTableDump Load(const std::string& path, const std::string& name, const TempDir& dir, const std::string& database) {
    return LoadDump(kConsumer, path, name, database, dir, kSqlite).Dump;
}

} // namespace

TEST(Sqlite, EveryFixtureTableReadsBackAsTheCsvLayoutWritesIt) { CheckEveryFixtureTable(kConsumer); }

TEST(Sqlite, TypesAndValuesInTheDatabase) {
    TempDir dir;
    const std::string database = dir / "types.sqlite";
    const TTableDump dump = Load(WriteAllTypesTable(dir.path().string()), "types", dir, "types");
    EXPECT_EQ(Query(database, "SELECT name, type FROM pragma_table_info('types')"),
              "A|VARCHAR(12)\nS|SMALLINT\nI|INTEGER\nplus|INTEGER\nN|REAL\nmoney|REAL\nbcd2|TEXT\nbcd32|TEXT\n"
              "L|BOOLEAN\nD|DATE\nT|TIME\nat|TIMESTAMP\nM|TEXT\nF|TEXT\nB|BLOB\nO|BLOB\nG|BLOB\nY|BLOB\n");
    EXPECT_EQ(Query(database, "SELECT A, S, I, plus, N = 0.1, money = 12.78, bcd2, bcd32, L, D, T, at, hex(M), hex(F), "
                              "hex(B), hex(O), hex(G), hex(Y) FROM types ORDER BY plus IS NULL, plus"),
              "M\xC3\xBCller|-32767|2147483647|1|1|1|-0.50|0.12345678901234567890123456789012|1|0001-01-01|"
              "23:59:59.999|9999-12-31 23:59:59.999|6C696E6520310D0A6C696E652032|01727466|0001FF|"
              "6F6C652073747265616D|424D0001|0010FF\n"
              "  spaces  |32767|-2147483647|2|0|0|4563.00|-0.99999999999999999999999999999999|0|2018-01-31|"
              "13:05:00.250|2000-02-29 00:00:35|73686F7274||61626364|||78797A\n"
              "|||||||||||||||||\n");
    EXPECT_EQ(CompareRows(CanonicalCsv(dump, kSqliteFloats), ReadBack(database, "types", dump.Columns)), "");
}

TEST(Sqlite, HostileNamesAndTexts) {
    TempDir dir;
    const std::string database = dir / "hostile.sqlite";
    const TTableDump dump = Load(WriteHostileTable(dir.path().string()), kHostileTableName, dir, "hostile");
    // The sqlite3 shell would read a CR before an LF away: the name holds the LF alone.
    std::string table = kHostileTableName;
    table.erase(table.find("\r\n"), 1);
    EXPECT_EQ(Query(database, "SELECT lower(hex(name)) FROM sqlite_master"), Hex(table) + "\n");
    EXPECT_EQ(ColumnNames(database, table), HostileFieldNames());
    EXPECT_EQ(CompareRows(CanonicalCsv(dump, kSqliteFloats), ReadBack(database, table, dump.Columns)), "");
    const std::string from = " FROM " + Quoted(table) + " WHERE \"num$$\" = 1.5";
    EXPECT_EQ(Query(database, "SELECT lower(hex(\"memo*/\"))" + from), Hex(kHostileMemo) + "\n");
    EXPECT_EQ(Query(database, "SELECT \"Name\", \"bad\xEF\xBF\xBD\"" + from), kHostileTurkish + "|bad \xEF\xBF\xBD byte\n");
    EXPECT_EQ(Query(database, "SELECT quote(\"num$$\") FROM " + Quoted(table) + " WHERE \"num$$\" IS NULL OR "
                                                                                 "abs(\"num$$\") > 1e308"),
              "NULL\nInf\n-Inf\n");
    EXPECT_EQ(dump.Notes.Warnings,
              (std::vector<std::string>{"Uyarı: " + dir / "hostile.db" + ": tablo adı SQL'de T\"`'; DROP TABLE x; -- "
                                                                         "\\.\\012end olarak yazıldı.",
                                        "Uyarı: " + dir / "hostile.db" + ": " + std::to_string(kHostileCutTexts) +
                                            " metin ilk sıfır baytında kesildi, sonrası yazılmadı.",
                                        "Uyarı: " + dir / "hostile.db" +
                                            ": 1 sayı değeri (NaN ya da sonsuz) bu biçimde tutulamadığından boş "
                                            "yazıldı."}));
}

TEST(Sqlite, ALoadThatFailsHalfWayLeavesNothing) {
    TempDir dir;
    const std::string database = dir / "broken.sqlite";
    DumpSql(DORVEK_FIXTURES "/paradox/STATES.DB", "STATES", kSqlite, dir / "states.sql");
    const std::string dump = ReadFile(dir / "states.sql");
    const std::size_t insert = dump.find("INSERT INTO");
    ASSERT_NE(insert, std::string::npos);
    std::string wrong = dump;
    wrong.insert(dump.find("),\n(", insert) + 1, ",(1)");
    // Cut anywhere, inside a row's last text (as a run that fails after
    // pieces of a large value went out leaves a stream), and a row too long.
    const std::string inText = dump.substr(0, dump.find("'),\n(", insert + 200));
    for (const std::string& broken : {dump.substr(0, insert + (dump.size() - insert) / 2), inText, wrong}) {
        WriteFile(dir / "broken.sql", broken);
        Sqlite(database, {}, "", dir / "broken.sql");
        EXPECT_EQ(Query(database, "SELECT count(*) FROM sqlite_master"), "0\n");
    }
}

TEST(Sqlite, DropAndDataOnly) { CheckDropAndDataOnly(kConsumer); }
