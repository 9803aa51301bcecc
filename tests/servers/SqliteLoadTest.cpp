// SQLite dumps loaded with the sqlite3 shell as it comes, read back with
// each value's storage class and compared with the csv layout.

#include "AllTypes.h"
#include "Hostile.h"
#include "Reference.h"
#include "Servers.h"
#include "tests/export/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace dorvek;
using namespace dorvek::test;

namespace {

const TSqlOptions kSqlite{TSqlDialect::Sqlite, false, false};

std::string Quoted(std::string_view name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string NameLiteral(std::string_view name) { return "CAST(X'" + Hex(name) + "' AS TEXT)"; }

std::string Base(const std::string& path) { return std::filesystem::path(path).stem().string(); }

std::string Query(const std::string& database, const std::string& sql) {
    const TRunResult r = Sqlite(database, {"-noheader", "-list"}, sql);
    EXPECT_TRUE(r.Ok()) << sql << "\n" << r.Shown();
    return r.Out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
    case ftBytes: case ftBlob: case ftGraphic: case ftParadoxOle: return "blob";
    default: return "text";
    }
}

// Each value as "N", or its storage class and its bytes in hexadecimal (a
// REAL by the 17 digits that read back as the same double). A value of
// another storage class than its type's fails the test.
std::vector<TRow> ReadBack(const std::string& database, const std::string& table,
                           const std::vector<TColumnInfo>& columns) {
    const std::vector<std::string> names = ColumnNames(database, table);
    EXPECT_EQ(names.size(), columns.size());
    std::string select;
    for (std::size_t i = 0; i < names.size() && i < columns.size(); ++i) {
        const std::string c = Quoted(names[i]);
        const bool real = columns[i].Type == ftFloat || columns[i].Type == ftCurrency;
        const std::string value = real ? "printf('%!.17g', " + c + ")" : c;
        select += (i ? ", " : "") + std::string("CASE WHEN ") + c + " IS NULL THEN 'N' ELSE typeof(" + c +
                  ") || ':' || hex(" + value + ") END";
    }
    std::vector<TRow> rows;
    for (const std::string& line : Lines(Query(database, "SELECT " + select + " FROM " + Quoted(table)))) {
        TRow row;
        std::istringstream cells(line);
        std::size_t i = 0;
        for (std::string cell; std::getline(cells, cell, '|'); ++i) {
            if (cell == "N") {
                row.push_back(std::nullopt);
                continue;
            }
            const TFieldType type = i < columns.size() ? columns[i].Type : ftUnknown;
            const std::size_t colon = cell.find(':');
            EXPECT_EQ(cell.substr(0, colon), StorageClass(type)) << (i < names.size() ? names[i] : "");
            const std::string hex = cell.substr(colon + 1);
            row.push_back(CanonicalSqlite(type, std::string(StorageClass(type)) == "blob" ? hex : Unhex(hex)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TTableDump Load(const std::string& path, const std::string& name, const std::string& database,
                const TSqlOptions& options = kSqlite) {
    const std::string file = database + ".sql";
    TTableDump dump = DumpSql(path, name, options, file);
    const TRunResult r = Sqlite(database, {}, "", file);
    EXPECT_TRUE(r.Ok()) << path << "\n" << r.Shown();
    EXPECT_EQ(r.Err, "") << path;
    return dump;
}

} // namespace

TEST(Sqlite, EveryFixtureTableReadsBackAsTheCsvLayoutWritesIt) {
    TempDir dir;
    const std::vector<std::string> tables = FixtureTables();
    ASSERT_GE(tables.size(), 33u);
    int n = 0;
    for (const std::string& path : tables) {
        SCOPED_TRACE(path);
        const std::string database = dir / ("f" + std::to_string(++n) + ".sqlite");
        const TTableDump dump = Load(path, Base(path), database);
        EXPECT_EQ(CompareRows(CanonicalCsv(dump, kSqliteFloats), ReadBack(database, Base(path), dump.Columns)), "");
        EXPECT_EQ(Query(database, "SELECT count(*) FROM pragma_table_info(" + NameLiteral(Base(path)) + ") WHERE pk > 0"),
                  std::to_string(dump.KeyFields) + "\n");
    }
}

TEST(Sqlite, TypesAndValuesInTheDatabase) {
    TempDir dir;
    const std::string database = dir / "types.sqlite";
    const TTableDump dump = Load(WriteAllTypesTable(dir.path().string()), "types", database);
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
    const TTableDump dump = Load(WriteHostileTable(dir.path().string()), kHostileTableName, database);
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
    for (const std::string& broken : {dump.substr(0, insert + (dump.size() - insert) / 2), wrong}) {
        WriteFile(dir / "broken.sql", broken);
        Sqlite(database, {}, "", dir / "broken.sql");
        EXPECT_EQ(Query(database, "SELECT count(*) FROM sqlite_master"), "0\n");
    }
}

TEST(Sqlite, DropAndDataOnly) {
    TempDir dir;
    const std::string path = WriteAllTypesTable(dir.path().string());
    const std::string database = dir / "again.sqlite";
    Load(path, "types", database);
    auto load = [&](const TSqlOptions& options) {
        DumpSql(path, "types", options, dir / "again.sql");
        return Sqlite(database, {}, "", dir / "again.sql");
    };
    EXPECT_FALSE(load(kSqlite).Ok());
    EXPECT_EQ(Query(database, "SELECT count(*) FROM types"), "3\n");
    EXPECT_TRUE(load({TSqlDialect::Sqlite, false, true}).Ok());
    EXPECT_EQ(Query(database, "SELECT count(*) FROM types"), "6\n");
    EXPECT_TRUE(load({TSqlDialect::Sqlite, true, false}).Ok());
    EXPECT_EQ(Query(database, "SELECT count(*) FROM types"), "3\n");
}
