// PostgreSQL dumps loaded into a real PostgreSQL 15 that this program starts
// itself (a folder of its own, a Unix socket there alone), read back with
// COPY ... TO STDOUT and compared with the csv layout's cells.

#include "AllTypes.h"
#include "ConsumerTest.h"
#include "Hostile.h"
#include "Servers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

using namespace dorvek;
using namespace dorvek::test;

namespace {

using TEnvironment = TServerEnvironment<TPostgres>;
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);
TPostgres* Server() { return TEnvironment::Server(); }

const TSqlOptions kPostgres{TSqlDialect::PostgreSql, false, false};

std::string Quoted(std::string_view name) { return QuotedName(name, '"'); }

// A name as a literal that no quoting can get wrong.
std::string NameLiteral(std::string_view name) { return "convert_from(decode('" + Hex(name) + "', 'hex'), 'UTF8')"; }

// The table's rows as the server gives them back, in canonical form.
std::vector<TRow> ReadBack(const std::string& database, const std::string& table,
                           const std::vector<TColumnInfo>& columns) {
    const TRunResult r =
        Server()->Psql(database, {"-c", "COPY " + Quoted(table) + " TO STDOUT WITH (FORMAT csv, FORCE_QUOTE *)"});
    EXPECT_TRUE(r.Ok()) << r.Shown();
    std::vector<TRow> rows = ParseCsv(r.Out, false);
    for (TRow& row : rows) {
        EXPECT_EQ(row.size(), columns.size());
        for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
            if (row[i]) row[i] = CanonicalPostgres(columns[i].Type, *row[i]);
    }
    return rows;
}

std::string Query(const std::string& database, const std::string& sql) {
    const TRunResult r = Server()->Psql(database, {"-A", "-t", "-F", "|", "-c", sql});
    EXPECT_TRUE(r.Ok()) << sql << "\n" << r.Shown();
    return r.Out;
}

const TConsumer kConsumer{
    TSqlDialect::PostgreSql,
    kPostgresFloats,
    [](const std::string& name, const TempDir&) {
        const TRunResult created = Server()->CreateDatabase(name);
        EXPECT_TRUE(created.Ok()) << created.Shown();
        return name;
    },
    [](const std::string& database, const std::string& dump) { return Server()->Psql(database, {"-f", dump}); },
    Query,
    ReadBack,
    [](const std::string& table) {
        return "SELECT coalesce(sum(array_length(conkey, 1)), 0) FROM pg_constraint WHERE contype = 'p' AND "
               "conrelid = " + QuotedName(Quoted(table), '\'') + "::regclass";
    },
};

TTableDump Load(const std::string& path, const std::string& name, const std::string& database, const TempDir& dir) {
    return LoadDump(kConsumer, path, name, database, dir, kPostgres).Dump;
}

} // namespace

TEST(Postgres, EveryFixtureTableReadsBackAsTheCsvLayoutWritesIt) {
    ASSERT_NE(Server(), nullptr);
    CheckEveryFixtureTable(kConsumer);
}

// Every Paradox type's column and its values as the server holds them, by hand.
TEST(Postgres, TypesAndValuesOnTheServer) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    const TTableDump dump = Load(WriteAllTypesTable(dir.path().string()), "types", "types", dir);
    EXPECT_EQ(Query("types", "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                             "WHERE attrelid = 'types'::regclass AND attnum > 0 ORDER BY attnum"),
              "A|character varying(12)\nS|smallint\nI|integer\nplus|integer\nN|double precision\n"
              "money|double precision\nbcd2|numeric(32,2)\nbcd32|numeric(32,32)\nL|boolean\nD|date\n"
              "T|time(3) without time zone\nat|timestamp(3) without time zone\nM|text\nF|text\nB|bytea\nO|bytea\n"
              "G|bytea\nY|bytea\n");
    const TRunResult r = Server()->Psql(
        "types", {"-c", "COPY (SELECT * FROM types ORDER BY plus) TO STDOUT WITH (FORMAT csv, FORCE_QUOTE *)"});
    ASSERT_TRUE(r.Ok()) << r.Shown();
    EXPECT_EQ(r.Out, "\"M\xC3\xBCller\",\"-32767\",\"2147483647\",\"1\",\"0.1\",\"12.78\",\"-0.50\","
                     "\"0.12345678901234567890123456789012\",\"t\",\"0001-01-01\",\"23:59:59.999\","
                     "\"9999-12-31 23:59:59.999\",\"line 1\r\nline 2\",\"\x01rtf\",\"\\x0001ff\","
                     "\"\\x6f6c652073747265616d\",\"\\x424d0001\",\"\\x0010ff\"\n"
                     "\"  spaces  \",\"32767\",\"-2147483647\",\"2\",\"1e+16\",\"-222.22\",\"4563.00\","
                     "\"-0.99999999999999999999999999999999\",\"f\",\"2018-01-31\",\"13:05:00.25\","
                     "\"2000-02-29 00:00:35\",\"short\",,\"\\x61626364\",,,\"\\x78797a\"\n"
                     ",,,,,,,,,,,,,,,,,\n");
    EXPECT_EQ(CompareRows(CanonicalCsv(dump), ReadBack("types", "types", dump.Columns)), "");
}

TEST(Postgres, HostileNamesAndTexts) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    const TTableDump dump = Load(WriteHostileTable(dir.path().string()), kHostileTableName, "hostile", dir);
    // One table, of exactly that name, with exactly these columns: nothing
    // in a name or a text ended a statement.
    EXPECT_EQ(Query("hostile", "SELECT encode(convert_to(relname, 'UTF8'), 'hex') FROM pg_class "
                               "WHERE relkind = 'r' AND relnamespace = 'public'::regnamespace"),
              Hex(kHostileTableName) + "\n");
    std::string names;
    for (const std::string& name : HostileFieldNames()) names += Hex(name) + "\n";
    EXPECT_EQ(Query("hostile", "SELECT encode(convert_to(attname, 'UTF8'), 'hex') FROM pg_attribute WHERE attrelid = "
                               "(SELECT oid FROM pg_class WHERE relname = " +
                                   NameLiteral(kHostileTableName) + ") AND attnum > 0 ORDER BY attnum"),
              names);
    EXPECT_EQ(CompareRows(CanonicalCsv(dump), ReadBack("hostile", kHostileTableName, dump.Columns)), "");
    const std::string table = Quoted(kHostileTableName);
    EXPECT_EQ(Query("hostile", "SELECT encode(convert_to(\"memo*/\", 'UTF8'), 'hex') FROM " + table +
                                   " WHERE \"num$$\" = 1.5"),
              Hex(kHostileMemo) + "\n");
    EXPECT_EQ(Query("hostile", "SELECT \"Name\", \"bad\xEF\xBF\xBD\", \"num$$\" FROM " + table + " WHERE \"num$$\" = 1.5"),
              kHostileTurkish + "|bad \xEF\xBF\xBD byte|1.5\n");
    EXPECT_EQ(Query("hostile", "SELECT \"num$$\" FROM " + table + " WHERE \"NAME_1\" = 'cut' OR \"num$$\" <> 1.5"),
              "NaN\nInfinity\n-Infinity\n-0\n");
    EXPECT_EQ(dump.Notes.Warnings,
              std::vector<std::string>{"Uyarı: " + dir / "hostile.db" + ": " + std::to_string(kHostileCutTexts) +
                                       " metin ilk sıfır baytında kesildi, sonrası yazılmadı."});
}

// A dump cut off or broken half-way leaves no table and no row behind.
TEST(Postgres, ALoadThatFailsHalfWayLeavesNothing) {
    ASSERT_NE(Server(), nullptr);
    TempDir dir;
    ASSERT_TRUE(Server()->CreateDatabase("broken").Ok());
    const std::string file = dir / "states.sql";
    DumpSql(DORVEK_FIXTURES "/paradox/STATES.DB", "STATES", kPostgres, file);
    const std::string dump = ReadFile(file);
    const std::size_t copy = dump.find("FROM stdin;\n");
    ASSERT_NE(copy, std::string::npos);
    const std::string cut = dump.substr(0, copy + (dump.size() - copy) / 2);
    std::string wrong = dump;
    wrong.insert(dump.find('\n', copy + 200) + 1, "not\tenough\n");
    // Cut inside a row's last value, as a run that fails after pieces of a
    // large value went out leaves a stream: COPY takes that row cut short,
    // and still nothing stays without COMMIT.
    const std::size_t row = dump.find('\n', copy + 200);
    const std::string inValue = dump.substr(0, row - 1);
    const std::string copied =
        "COPY " + std::to_string(std::count(dump.begin() + copy, dump.begin() + row, '\n')) + "\n";
    for (const std::string* broken : std::initializer_list<const std::string*>{&cut, &wrong, &inValue}) {
        WriteFile(dir / "broken.sql", *broken);
        const TRunResult r = Server()->Psql("broken", {"-v", "QUIET=off", "-f", dir / "broken.sql"});
        if (broken == &inValue) {
            EXPECT_NE(r.Out.find(copied), std::string::npos) << r.Shown();
        }
        EXPECT_EQ(Query("broken", "SELECT to_regclass('\"STATES\"') IS NULL"), "t\n");
    }

    // psql --single-transaction without ON_ERROR_STOP commits whatever it was
    // given, the row cut short too; the end a broken-off run gives its stream
    // (COPY's data ended, then a statement the server refuses) makes it roll
    // back instead.
    const std::string ended =
        inValue + "\n\\.\nSELECT * FROM \"dorvek-cli: dönüştürme yarıda kaldı, bu döküm eksik\";\n";
    for (const std::string* stream : std::initializer_list<const std::string*>{&inValue, &ended}) {
        WriteFile(dir / "stream.sql", *stream);
        const TRunResult r = Server()->Psql("broken", {"-v", "ON_ERROR_STOP=0", "-1", "-f", dir / "stream.sql"});
        EXPECT_EQ(Query("broken", "SELECT to_regclass('\"STATES\"') IS NULL"), stream == &ended ? "t\n" : "f\n")
            << r.Shown();
        Query("broken", "DROP TABLE IF EXISTS \"STATES\"");
    }
}

TEST(Postgres, DropAndDataOnly) {
    ASSERT_NE(Server(), nullptr);
    CheckDropAndDataOnly(kConsumer);
}
