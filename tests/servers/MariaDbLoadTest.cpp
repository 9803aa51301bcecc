// MySQL dumps loaded into a real MariaDB 10.11 that this program starts
// itself (compiled-in defaults, so latin1 as the server's character set; no
// networking; a Unix socket in its own folder), with the mariadb client as
// it comes (no --binary-mode), read back and compared with the csv layout.

#include "AllTypes.h"
#include "ConsumerTest.h"
#include "Hostile.h"
#include "Servers.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dorvek;
using namespace dorvek::test;

namespace {

using TEnvironment = TServerEnvironment<TMariaDb>;
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);
TMariaDb* Server() { return TEnvironment::Server(); }

const TSqlOptions kMySql{TSqlDialect::MySql, false, false};
const std::string kNoBackslashEscapes = "--init-command=SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')";

std::string Quoted(std::string_view name) { return QuotedName(name, '`'); }

std::string NameLiteral(std::string_view name) { return "CONVERT(UNHEX('" + Hex(name) + "') USING utf8mb4)"; }

std::string Query(const std::string& database, const std::string& sql, std::vector<std::string> more = {}) {
    // The dumps say their character set themselves; a query of the tests says it here.
    std::vector<std::string> options = {"--default-character-set=utf8mb4", "--batch", "--raw", "--skip-column-names",
                                        "-e", sql};
    options.insert(options.begin(), more.begin(), more.end());
    const TRunResult r = Server()->Client(database, options);
    EXPECT_TRUE(r.Ok()) << sql << "\n" << r.Shown();
    return r.Out;
}

// The table's columns as the server names them, in order.
std::vector<std::string> ColumnNames(const std::string& database, const std::string& table) {
    std::vector<std::string> names;
    for (const std::string& hex : Lines(Query(database, "SELECT HEX(COLUMN_NAME) FROM information_schema.COLUMNS WHERE "
                                                        "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
                                                            NameLiteral(table) + " ORDER BY ORDINAL_POSITION")))
        names.push_back(Unhex(hex));
    return names;
}

bool TextOrBinary(TFieldType type) {
    return type == ftString || type == ftMemo || type == ftFmtMemo || IsBinaryType(type);
}

// Each value as "N" or "V" and its bytes in hexadecimal, which no text can
// get wrong on the way out.
std::vector<TRow> ReadBack(const std::string& database, const std::string& table,
                           const std::vector<TColumnInfo>& columns) {
    const std::string select =
        SelectList(ColumnNames(database, table), columns, '`', [](const std::string& c, TFieldType type) {
            const std::string value = TextOrBinary(type) ? c : "CAST(" + c + " AS CHAR)";
            return "IF(" + c + " IS NULL, 'N', CONCAT('V', HEX(" + value + ")))";
        });
    return TaggedRows(Query(database, "SELECT " + select + " FROM " + Quoted(table)), '\t',
                      [&](std::size_t i, const std::string& cell) {
                          const TFieldType type = i < columns.size() ? columns[i].Type : ftUnknown;
                          return CanonicalMySql(type, IsBinaryType(type) ? cell.substr(1) : Unhex(cell.substr(1)));
                      });
}

// The consumer, its client started with those options.
TConsumer Consumer(std::vector<std::string> client = {}) {
    return {
        TSqlDialect::MySql,
        kMySqlFloats,
        [](const std::string& name, const TempDir&) {
            const TRunResult created = Server()->CreateDatabase(name);
            EXPECT_TRUE(created.Ok()) << created.Shown();
            return name;
        },
        [client](const std::string& database, const std::string& dump) {
            return Server()->Client(database, client, dump);
        },
        [](const std::string& database, const std::string& sql) { return Query(database, sql); },
        ReadBack,
        [](const std::string& table) {
            return "SELECT COUNT(*) FROM information_schema.KEY_COLUMN_USAGE WHERE CONSTRAINT_NAME = 'PRIMARY' AND "
                   "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " + NameLiteral(table);
        },
    };
}

TTableDump Load(const std::string& path, const std::string& name, const std::string& database, const TempDir& dir,
                std::vector<std::string> client = {}) {
    return LoadDump(Consumer(std::move(client)), path, name, database, dir, kMySql).Dump;
}

} // namespace

TEST(MariaDb, EveryFixtureTableReadsBackAsTheCsvLayoutWritesIt) {
    ASSERT_NE(Server(), nullptr);
    CheckEveryFixtureTable(Consumer());
}

TEST(MariaDb, TypesAndValuesOnTheServer) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    const TTableDump dump = Load(WriteAllTypesTable(dir.path().string()), "types", "types", dir);
    EXPECT_EQ(Query("types", "SELECT COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME FROM "
                             "information_schema.COLUMNS WHERE TABLE_SCHEMA = 'types' ORDER BY ORDINAL_POSITION"),
              "A\tvarchar(12)\tutf8mb4\tutf8mb4_bin\nS\tsmallint(6)\tNULL\tNULL\nI\tint(11)\tNULL\tNULL\n"
              "plus\tint(11)\tNULL\tNULL\nN\tdouble\tNULL\tNULL\nmoney\tdouble\tNULL\tNULL\n"
              "bcd2\tdecimal(32,2)\tNULL\tNULL\nbcd32\tvarchar(35)\tutf8mb4\tutf8mb4_bin\nL\ttinyint(1)\tNULL\tNULL\n"
              "D\tdate\tNULL\tNULL\nT\ttime(3)\tNULL\tNULL\nat\tdatetime(3)\tNULL\tNULL\n"
              "M\tlongtext\tutf8mb4\tutf8mb4_bin\nF\tlongtext\tutf8mb4\tutf8mb4_bin\nB\tlongblob\tNULL\tNULL\n"
              "O\tlongblob\tNULL\tNULL\nG\tlongblob\tNULL\tNULL\nY\tlongblob\tNULL\tNULL\n");
    EXPECT_EQ(Query("types", "SELECT A, S, I, plus, N, money, bcd2, bcd32, L, D, T, at, HEX(M), HEX(F), HEX(B), "
                             "HEX(O), HEX(G), HEX(Y) FROM types ORDER BY plus IS NULL, plus"),
              "M\xC3\xBCller\t-32767\t2147483647\t1\t0.1\t12.78\t-0.50\t0.12345678901234567890123456789012\t1\t"
              "0001-01-01\t23:59:59.999\t9999-12-31 23:59:59.999\t6C696E6520310D0A6C696E652032\t01727466\t0001FF\t"
              "6F6C652073747265616D\t424D0001\t0010FF\n"
              "  spaces  \t32767\t-2147483647\t2\t1e16\t-222.22\t4563.00\t-0.99999999999999999999999999999999\t0\t"
              "2018-01-31\t13:05:00.250\t2000-02-29 00:00:35.000\t73686F7274\tNULL\t61626364\tNULL\tNULL\t78797A\n"
              "NULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\t"
              "NULL\n");
    EXPECT_EQ(CompareRows(CanonicalCsv(dump, kMySqlFloats), ReadBack("types", "types", dump.Columns)), "");
}

// The same dump with and without NO_BACKSLASH_ESCAPES.
TEST(MariaDb, HostileNamesAndTexts) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    const std::string path = WriteHostileTable(dir.path().string());
    // The mariadb client would read a CR before an LF away: the name holds the LF alone.
    std::string table = kHostileTableName;
    table.erase(table.find("\r\n"), 1);
    std::vector<std::string> names = HostileFieldNames();
    names[6] = "trail_"; // MySQL takes no trailing space
    int n = 0;
    for (const std::vector<std::string>& client : {std::vector<std::string>{}, {kNoBackslashEscapes}}) {
        const std::string database = "hostile" + std::to_string(++n);
        const TTableDump dump = Load(path, kHostileTableName, database, dir, client);
        EXPECT_EQ(Query(database, "SELECT LOWER(HEX(TABLE_NAME)) FROM information_schema.TABLES WHERE "
                                  "TABLE_SCHEMA = DATABASE()"),
                  Hex(table) + "\n");
        EXPECT_EQ(ColumnNames(database, table), names);
        EXPECT_EQ(CompareRows(CanonicalCsv(dump, kMySqlFloats), ReadBack(database, table, dump.Columns)), "");
        const std::string from = " FROM " + Quoted(table) + " WHERE `num$$` = 1.5";
        EXPECT_EQ(Query(database, "SELECT LOWER(HEX(`memo*/`))" + from), Hex(kHostileMemo) + "\n");
        EXPECT_EQ(Query(database, "SELECT `Name`, `bad\xEF\xBF\xBD`" + from), kHostileTurkish + "\tbad \xEF\xBF\xBD byte\n");
        EXPECT_EQ(dump.Notes.Warnings,
                  (std::vector<std::string>{
                      "Uyarı: " + dir / "hostile.db" + ": tablo adı SQL'de T\"`'; DROP TABLE x; -- \\.\\012end "
                                                       "olarak yazıldı.",
                      "Uyarı: " + dir / "hostile.db" + ": alan adı trail  SQL'de trail_ olarak yazıldı.",
                      "Uyarı: " + dir / "hostile.db" + ": " + std::to_string(kHostileCutTexts) +
                          " metin ilk sıfır baytında kesildi, sonrası yazılmadı.",
                      "Uyarı: " + dir / "hostile.db" +
                          ": 3 sayı değeri (NaN ya da sonsuz) bu biçimde tutulamadığından boş yazıldı."}));
    }
}

// MySQL commits at every definition: a dump cut off mid-rows leaves the
// table it made, without a row of it.
TEST(MariaDb, ALoadThatFailsHalfWayLeavesNoRows) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    ASSERT_TRUE(Server()->CreateDatabase("broken").Ok());
    for (const TSqlOptions& options : {kMySql, TSqlOptions{TSqlDialect::MySql, false, true}}) {
        DumpSql(DORVEK_FIXTURES "/paradox/STATES.DB", "STATES", options, dir / "states.sql");
        const std::string dump = ReadFile(dir / "states.sql");
        const std::size_t insert = dump.find("INSERT INTO");
        ASSERT_NE(insert, std::string::npos);
        // Cut anywhere, and inside a row's last text, as a run that fails
        // after pieces of a large value went out leaves a stream.
        for (const std::size_t end : {insert + (dump.size() - insert) / 2, dump.find("'),\n(", insert + 200)}) {
            WriteFile(dir / "broken.sql", dump.substr(0, end));
            Server()->Client("broken", {}, dir / "broken.sql");
            EXPECT_EQ(Query("broken", "SELECT COUNT(*) FROM `STATES`"), "0\n");
        }
    }
}

TEST(MariaDb, DropAndDataOnly) {
    ASSERT_NE(Server(), nullptr);
    CheckDropAndDataOnly(Consumer());
}

// 64 alpha fields of 255 characters fit MySQL's row as VARCHAR; 65 do not,
// and load as TEXT.
TEST(MariaDb, WideTables) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    for (int fields : {64, 65}) {
        const std::string path = dir / ("wide" + std::to_string(fields) + ".db");
        {
            ParadoxWriter w(path, Level::V7, 32);
            std::vector<Value> record;
            for (int i = 0; i < fields; ++i) {
                w.AddField('A', 255, "c" + std::to_string(i));
                record.push_back(std::string(255, static_cast<char>('a' + i % 26)));
            }
            w.AddRecord(record);
            w.Finish();
        }
        const std::string database = "wide" + std::to_string(fields);
        const TTableDump dump = Load(path, database, database, dir);
        EXPECT_EQ(CompareRows(CanonicalCsv(dump, kMySqlFloats), ReadBack(database, database, dump.Columns)), "");
        EXPECT_EQ(Query(database, "SELECT DISTINCT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                  "DATABASE()"),
                  fields == 64 ? "varchar\n" : "text\n");
    }
}
