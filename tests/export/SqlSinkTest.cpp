// The SQL dumps and JSON Lines over a table in memory: the bytes of every
// dialect for every kind of value, worked out by hand from the dialects'
// rules, the counts of what a dialect cannot hold, and the statements'
// bounds. Whether the servers load them is for tests/servers/.

#include "FakeTable.h"
#include "TempDir.h"
#include "tests/support/BinaryTexts.h"
#include "export/ExportRun.h"
#include "export/JsonlSink.h"
#include "export/SqlNames.h"
#include "export/SqlSink.h"
#include "export/TextTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <unistd.h>
#include <utility>

using namespace dorvek;
using namespace dorvek::test;

namespace {

struct NoGauge : TCustomGauge {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every kind of value: a row of values that need care, a row of edges and a
// row of blanks. Dates are TDateTime: 43101 is 2018-01-01, 0 is 1899-12-30.
FakeTable EveryKind() {
    FakeTable t({{"No", ftInteger},
                 {"Ad", ftString, 12},
                 {"Tutar", ftFloat},
                 {"Fiyat", ftBCD},
                 {"Var", ftBoolean},
                 {"Gün", ftDate},
                 {"Saat", ftTime},
                 {"An", ftDateTime},
                 {"Not", ftMemo},
                 {"Ham", ftBytes, 2},
                 {"Resim", ftBlob}});
    t.AddRecord({std::int64_t{1}, std::string("O'Brien\\"), 1.5, std::string("-0.50"), std::int64_t{1}, 43101.0,
                 0.75, 43101.5, std::string("a\tb\r\nc"), std::string("\x00\xff", 2), std::string("\x01\x02")});
    t.AddRecord({std::int64_t{2}, std::string("x\0y", 3), kNaN, std::string("123.45"), std::int64_t{0}, 1.0, 0.0,
                 -1.25, std::string("\\."), std::string("\0\0", 2), std::string()});
    t.AddRecord({std::int64_t{3}, std::nullopt, -kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    return t;
}

// The facts the engine gives its fields: a key, a BCD's digits.
void SetFacts(FakeTable& t) {
    for (int i = 0; i < t.FieldCount(); ++i) {
        TFieldFacts facts;
        facts.Key = t.Fields(i)->FieldName() == "No";
        if (t.Fields(i)->DataType() == ftBCD) {
            facts.Precision = 32;
            facts.Scale = 2;
        }
        t.Fields(i)->SetFacts(facts);
    }
}

struct Output {
    std::string text;
    TTableNotes notes;
};

// The tables through the sink the maker makes, by the export's own run.
using TFacts = std::function<void(FakeTable&)>;

template <class TMake>
Output Run(std::vector<FakeTable*> tables, TMake make, const std::vector<std::string>& names = {},
           const TFacts& facts = SetFacts) {
    TempDir dir;
    const std::string file = dir / "out";
    Output result;
    {
        TTextWriter out;
        out.Rewrite(file);
        auto sink = make(out);
        NoGauge gauge;
        sink->BeginRun();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            FakeTable& t = *tables[i];
            t.Open();
            facts(t);
            t.First();
            WriteTable({names.empty() ? "Müşteri" : names[i], "/veri/T.DB", &t}, *sink, gauge, result.notes);
        }
        sink->EndRun();
        out.Close();
    }
    result.text = ReadFile(file);
    return result;
}

Output Sql(std::vector<FakeTable*> tables, TSqlOptions options, const std::vector<std::string>& names = {},
           const TFacts& facts = SetFacts) {
    return Run(
        std::move(tables), [&](TTextWriter& out) { return std::make_unique<TSqlSink>(out, options); }, names, facts);
}

Output Jsonl(FakeTable& table, TJsonlOptions options = {}) {
    return Run({&table}, [&](TTextWriter& out) { return std::make_unique<TJsonlSink>(out, options); });
}

const std::string kCut = "Uyarı: /veri/T.DB: 1 metin ilk sıfır baytında kesildi, sonrası yazılmadı.";
std::string NotNumbers(int n) {
    return "Uyarı: /veri/T.DB: " + std::to_string(n) +
           " sayı değeri (NaN ya da sonsuz) bu biçimde tutulamadığından boş yazıldı.";
}

const std::string kColumnList = R"("No", "Ad", "Tutar", "Fiyat", "Var", "Gün", "Saat", "An", "Not", "Ham", "Resim")";

} // namespace

TEST(SqlSink, PostgresCopyInTextFormat) {
    FakeTable t = EveryKind();
    const Output o = Sql({&t}, {TSqlDialect::PostgreSql, false, false});
    EXPECT_EQ(o.text, "SET client_encoding = 'UTF8';\n"
                      "SET standard_conforming_strings = on;\n"
                      "SET client_min_messages = warning;\n"
                      "BEGIN;\n"
                      "CREATE TABLE \"Müşteri\" (\n"
                      "    \"No\" INTEGER,\n"
                      "    \"Ad\" VARCHAR(12),\n"
                      "    \"Tutar\" DOUBLE PRECISION,\n"
                      "    \"Fiyat\" NUMERIC(32,2),\n"
                      "    \"Var\" BOOLEAN,\n"
                      "    \"Gün\" DATE,\n"
                      "    \"Saat\" TIME(3),\n"
                      "    \"An\" TIMESTAMP(3),\n"
                      "    \"Not\" TEXT,\n"
                      "    \"Ham\" BYTEA,\n"
                      "    \"Resim\" BYTEA\n"
                      ");\n"
                      "COPY \"Müşteri\" (" + kColumnList + ") FROM stdin;\n"
                      "1\tO'Brien\\\\\t1.5\t-0.50\tt\t2018-01-01\t18:00:00\t2018-01-01 12:00:00\ta\\tb\\r\\nc\t"
                      "\\\\x00ff\t\\\\x0102\n"
                      "2\tx\tNaN\t123.45\tf\t1899-12-31\t00:00:00\t1899-12-29 06:00:00\t\\\\.\t\\\\x0000\t\\\\x\n"
                      "3\t\\N\t-Infinity\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
                      "\\.\n"
                      "ALTER TABLE \"Müşteri\" ADD PRIMARY KEY (\"No\");\n"
                      "COMMIT;\n");
    EXPECT_EQ(o.notes.Warnings, std::vector<std::string>{kCut});
    EXPECT_EQ(o.notes.Records, 3u);
}

TEST(SqlSink, MySqlInsertsThatNeedNoBackslashes) {
    FakeTable t = EveryKind();
    const Output o = Sql({&t}, {TSqlDialect::MySql, false, false});
    const std::string text = " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin";
    std::string columns = kColumnList;
    for (char& c : columns)
        if (c == '"') c = '`';
    EXPECT_EQ(o.text, "SET NAMES utf8mb4;\n"
                      "CREATE TABLE `Müşteri` (\n"
                      "    `No` INTEGER,\n"
                      "    `Ad` VARCHAR(12)" + text + ",\n"
                      "    `Tutar` DOUBLE,\n"
                      "    `Fiyat` DECIMAL(32,2),\n"
                      "    `Var` BOOLEAN,\n"
                      "    `Gün` DATE,\n"
                      "    `Saat` TIME(3),\n"
                      "    `An` DATETIME(3),\n"
                      "    `Not` LONGTEXT" + text + ",\n"
                      "    `Ham` LONGBLOB,\n"
                      "    `Resim` LONGBLOB\n"
                      ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;\n"
                      "BEGIN;\n"
                      "INSERT INTO `Müşteri` (" + columns + ") VALUES\n"
                      "(1,_utf8mb4 X'4f27427269656e5c',1.5,-0.50,TRUE,'2018-01-01','18:00:00','2018-01-01 12:00:00',"
                      "_utf8mb4 X'6109620d0a63',X'00ff',X'0102'),\n"
                      "(2,'x',NULL,123.45,FALSE,'1899-12-31','00:00:00','1899-12-29 06:00:00',_utf8mb4 X'5c2e',"
                      "X'0000',X''),\n"
                      "(3,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);\n"
                      "COMMIT;\n"
                      "ALTER TABLE `Müşteri` ADD PRIMARY KEY (`No`);\n");
    EXPECT_EQ(o.notes.Warnings, (std::vector<std::string>{kCut, NotNumbers(2)}));
}

TEST(SqlSink, SqliteInsertsWithTheKeyInTheDefinition) {
    FakeTable t = EveryKind();
    const Output o = Sql({&t}, {TSqlDialect::Sqlite, false, false});
    EXPECT_EQ(o.text, "BEGIN;\n"
                      "CREATE TABLE \"Müşteri\" (\n"
                      "    \"No\" INT,\n"
                      "    \"Ad\" VARCHAR(12),\n"
                      "    \"Tutar\" REAL,\n"
                      "    \"Fiyat\" TEXT,\n"
                      "    \"Var\" BOOLEAN,\n"
                      "    \"Gün\" DATE,\n"
                      "    \"Saat\" TIME,\n"
                      "    \"An\" TIMESTAMP,\n"
                      "    \"Not\" TEXT,\n"
                      "    \"Ham\" BLOB,\n"
                      "    \"Resim\" BLOB,\n"
                      "    PRIMARY KEY (\"No\")\n"
                      ");\n"
                      "INSERT INTO \"Müşteri\" (" + kColumnList + ") VALUES\n"
                      "(1,'O''Brien\\',1.5,'-0.50',1,'2018-01-01','18:00:00','2018-01-01 12:00:00',"
                      "CAST(X'6109620d0a63' AS TEXT),X'00ff',X'0102'),\n"
                      "(2,'x',NULL,'123.45',0,'1899-12-31','00:00:00','1899-12-29 06:00:00','\\.',X'0000',X''),\n"
                      "(3,NULL,-9e999,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);\n"
                      "COMMIT;\n");
    EXPECT_EQ(o.notes.Warnings, (std::vector<std::string>{kCut, NotNumbers(1)}));
}

TEST(SqlSink, DropAndDataOnly) {
    FakeTable t({{"A", ftSmallint}});
    t.AddRecord({std::int64_t{-5}});
    struct Case {
        TSqlDialect dialect;
        bool drop, dataOnly;
        std::string expected;
    };
    const Case cases[] = {
        {TSqlDialect::PostgreSql, true, false,
         "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\nSET client_min_messages = warning;\n"
         "BEGIN;\n"
         "DROP TABLE IF EXISTS \"T\";\nCREATE TABLE \"T\" (\n    \"A\" SMALLINT\n);\n"
         "COPY \"T\" (\"A\") FROM stdin;\n-5\n\\.\nCOMMIT;\n"},
        {TSqlDialect::PostgreSql, false, true,
         "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\nSET client_min_messages = warning;\n"
         "BEGIN;\n"
         "COPY \"T\" (\"A\") FROM stdin;\n-5\n\\.\nCOMMIT;\n"},
        {TSqlDialect::MySql, true, false,
         "SET NAMES utf8mb4;\nDROP TABLE IF EXISTS `T`;\nCREATE TABLE `T` (\n    `A` SMALLINT\n)"
         " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;\n"
         "BEGIN;\nINSERT INTO `T` (`A`) VALUES\n(-5);\nCOMMIT;\n"},
        // Without definitions the whole dump is one transaction in MySQL too.
        {TSqlDialect::MySql, false, true, "SET NAMES utf8mb4;\nBEGIN;\nINSERT INTO `T` (`A`) VALUES\n(-5);\nCOMMIT;\n"},
        {TSqlDialect::Sqlite, true, false,
         "BEGIN;\nDROP TABLE IF EXISTS \"T\";\nCREATE TABLE \"T\" (\n    \"A\" SMALLINT\n);\n"
         "INSERT INTO \"T\" (\"A\") VALUES\n(-5);\nCOMMIT;\n"},
        {TSqlDialect::Sqlite, false, true, "BEGIN;\nINSERT INTO \"T\" (\"A\") VALUES\n(-5);\nCOMMIT;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dialect));
        EXPECT_EQ(Sql({&t}, {c.dialect, c.drop, c.dataOnly}, {"T"}).text, c.expected);
    }
    EXPECT_EQ(CheckSqlOptions({TSqlDialect::MySql, true, true}), TSqlOptionsFault::DropWithDataOnly);
    EXPECT_EQ(CheckSqlOptions({TSqlDialect::MySql, true, false}), TSqlOptionsFault::None);
    TSqlDialect dialect{};
    EXPECT_TRUE(ParseSqlDialect("sqlite", dialect));
    EXPECT_EQ(dialect, TSqlDialect::Sqlite);
    EXPECT_FALSE(ParseSqlDialect("postgres", dialect));
    EXPECT_FALSE(ParseSqlDialect("MySQL", dialect));
}

// Names with the dialect's quote, a statement's end and a comment: only
// doubling the quote, nothing taken out. Two tables of one name in a dump
// are kept apart.
TEST(SqlSink, NamesAreQuotedAndKeptApart) {
    FakeTable a({{"x\"y`z", ftInteger}, {"-- ;", ftInteger}});
    FakeTable b({{"A", ftInteger}});
    for (const auto& [dialect, expected] : std::vector<std::pair<TSqlDialect, std::string>>{
             {TSqlDialect::PostgreSql, "CREATE TABLE \"t\"\"; DROP\" (\n    \"x\"\"y`z\" INTEGER,\n"
                                       "    \"-- ;\" INTEGER\n);\nCOPY \"t\"\"; DROP\" (\"x\"\"y`z\", \"-- ;\") FROM stdin;\n"
                                       "\\.\nCREATE TABLE \"T\"\"; drop_1\""},
             {TSqlDialect::MySql, "CREATE TABLE `t\"; DROP` (\n    `x\"y``z` INTEGER,\n    `-- ;` INTEGER\n)"},
         }) {
        SCOPED_TRACE(static_cast<int>(dialect));
        const Output o = Sql({&a, &b}, {dialect, false, false}, {"t\"; DROP", "T\"; drop"});
        EXPECT_NE(o.text.find(expected), std::string::npos) << o.text;
        EXPECT_EQ(o.notes.Warnings,
                  std::vector<std::string>{"Uyarı: /veri/T.DB: tablo adı SQL'de T\"; drop_1 olarak yazıldı."});
    }
}

TEST(SqlSink, BlankKeyGivesAnIndex) {
    FakeTable t({{"No", ftInteger}, {"Ad", ftString, 4}});
    t.AddRecord({std::nullopt, std::string("a")});
    const std::string warning =
        "Uyarı: /veri/T.DB: anahtar alanlarında boş değer var: birincil anahtar yerine sıradan bir dizin tanımlandı.";
    Output o = Sql({&t}, {TSqlDialect::PostgreSql, false, false}, {"T"});
    EXPECT_NE(o.text.find("\\.\nCREATE INDEX ON \"T\" (\"No\");\nCOMMIT;\n"), std::string::npos) << o.text;
    EXPECT_EQ(o.notes.Warnings, std::vector<std::string>{warning});
    o = Sql({&t}, {TSqlDialect::MySql, false, false}, {"T"});
    EXPECT_NE(o.text.find("COMMIT;\nALTER TABLE `T` ADD INDEX (`No`);\n"), std::string::npos) << o.text;
    EXPECT_EQ(o.notes.Warnings, std::vector<std::string>{warning});
    // SQLite keeps NULL in a key that is not the rowid.
    o = Sql({&t}, {TSqlDialect::Sqlite, false, false}, {"T"});
    EXPECT_NE(o.text.find("\"No\" INT,"), std::string::npos) << o.text;
    EXPECT_TRUE(o.notes.Warnings.empty());
}

// Two key columns: none is the rowid in SQLite; a BLOB column in a MySQL key
// takes a prefix of its length.
TEST(SqlSink, KeysOfSeveralColumns) {
    FakeTable t({{"No", ftInteger}, {"Ham", ftBytes, 4}, {"Ad", ftString, 3}});
    t.AddRecord({std::int64_t{1}, std::string("abcd"), std::string("x")});
    const auto twoKeys = [](FakeTable& table) {
        TFieldFacts f;
        f.Key = true;
        table.Fields(0)->SetFacts(f);
        table.Fields(1)->SetFacts(f);
    };
    std::string text = Sql({&t}, {TSqlDialect::MySql, false, false}, {"T"}, twoKeys).text;
    EXPECT_NE(text.find("ALTER TABLE `T` ADD PRIMARY KEY (`No`, `Ham`(4));"), std::string::npos) << text;
    text = Sql({&t}, {TSqlDialect::Sqlite, false, false}, {"T"}, twoKeys).text;
    EXPECT_NE(text.find("\"No\" INTEGER,\n    \"Ham\" BLOB,\n    \"Ad\" VARCHAR(3),\n    PRIMARY KEY (\"No\", \"Ham\")"),
              std::string::npos)
        << text;
}

// A MySQL key holds at most 3072 bytes: three alpha fields of 255 characters
// (4 bytes each) fit, four do not, and the table gets no key.
TEST(SqlSink, MySqlKeyLimit) {
    FakeTable t({{"a", ftString, 255}, {"b", ftString, 255}, {"c", ftString, 255}, {"d", ftString, 255}});
    for (int keys : {3, 4}) {
        SCOPED_TRACE(keys);
        const Output o = Sql({&t}, {TSqlDialect::MySql, false, false}, {"T"}, [keys](FakeTable& table) {
            TFieldFacts f;
            f.Key = true;
            for (int i = 0; i < keys; ++i) table.Fields(i)->SetFacts(f);
        });
        EXPECT_EQ(o.text.find("PRIMARY KEY") != std::string::npos, keys == 3) << o.text;
        EXPECT_EQ(o.notes.Warnings,
                  keys == 3 ? std::vector<std::string>{}
                            : std::vector<std::string>{"Uyarı: /veri/T.DB: anahtar MySQL'in anahtar sınırından (3072 "
                                                       "bayt) uzun: birincil anahtar tanımlanmadı."});
    }
}

// MySQL's DECIMAL holds 30 decimals: a BCD with more keeps its digits as text.
TEST(SqlSink, MySqlDecimalsBeyondThirty) {
    FakeTable t({{"Fine", ftBCD}});
    t.AddRecord({std::string("0.12345678901234567890123456789012")});
    const Output o = Sql({&t}, {TSqlDialect::MySql, false, false}, {"T"}, [](FakeTable& table) {
        TFieldFacts facts;
        facts.Precision = 32;
        facts.Scale = 32;
        table.Fields(0)->SetFacts(facts);
    });
    EXPECT_NE(o.text.find("`Fine` VARCHAR(35) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin\n"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("('0.12345678901234567890123456789012');"), std::string::npos) << o.text;
    EXPECT_EQ(o.notes.Warnings, std::vector<std::string>{"Uyarı: /veri/T.DB: BCD alanı Fine 32 ondalık tutuyor, "
                                                         "MySQL'in DECIMAL'i en çok 30: bütün basamaklarıyla "
                                                         "VARCHAR(35) olarak yazıldı."});
}

// MySQL counts every VARCHAR's longest text against its row limit of 65535
// bytes: 65 alpha fields of 255 characters (4 bytes each) pass it, 64 do not
// (as the server says, tests/servers/).
TEST(SqlSink, MySqlRowLimit) {
    std::vector<FakeColumn> columns;
    for (int i = 0; i < 65; ++i) columns.push_back({"c" + std::to_string(i), ftString, 255});
    FakeTable wide(columns);
    columns.pop_back();
    FakeTable fits(columns);
    const Output o = Sql({&wide, &fits}, {TSqlDialect::MySql, false, false}, {"wide", "fits"});
    const std::size_t second = o.text.find("CREATE TABLE `fits`");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(o.text.find("`c0` TEXT CHARACTER SET"), std::string::npos);
    EXPECT_GT(o.text.find("VARCHAR"), second);
    EXPECT_NE(o.text.find("`c63` VARCHAR(255)", second), std::string::npos);
    EXPECT_EQ(o.notes.Warnings, std::vector<std::string>{"Uyarı: /veri/T.DB: MySQL'in satır sınırı (65535 bayt) "
                                                         "aşıldığından anahtar dışındaki alfa alanları TEXT olarak "
                                                         "tanımlandı."});
}

// An INSERT ends before it reaches 1 MiB and the next begins: 40 rows of
// 100,000 bytes make at least four statements, none above 1 MiB and a row.
TEST(SqlSink, InsertStatementsAreBounded) {
    FakeTable t({{"Not", ftMemo}});
    for (int i = 0; i < 40; ++i) t.AddRecord({std::string(100000, 'a' + i % 26)});
    for (TSqlDialect dialect : {TSqlDialect::MySql, TSqlDialect::Sqlite}) {
        const std::string text = Sql({&t}, {dialect, false, true}, {"T"}).text;
        std::size_t statements = 0, rows = 0;
        for (std::size_t at = text.find("INSERT INTO"); at != std::string::npos; at = text.find("INSERT INTO", at + 1)) {
            const std::size_t end = text.find(";\n", at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end - at, (1u << 20) + 100100);
            for (std::size_t r = text.find("('", at); r != std::string::npos && r < end; r = text.find("('", r + 1))
                ++rows;
            ++statements;
        }
        EXPECT_GE(statements, 4u);
        EXPECT_EQ(rows, 40u);
    }
}

// The dump reaches the writer in blocks: nothing before the first block is
// full, everything after EndRun, nothing of what Abort drops; in its place
// the end of COPY's data and a statement no server takes.
TEST(SqlSink, WritesInBlocksAndAbortDrops) {
    TempDir dir;
    FakeTable t({{"A", ftString, 250}});
    for (int i = 0; i < 1000; ++i) t.AddRecord({std::string(200, 'x')});
    TTextWriter out;
    out.Rewrite(dir / "out");
    TSqlSink sink(out, {TSqlDialect::PostgreSql, false, false});
    t.Open();
    t.First();
    sink.BeginRun();
    TSinkTable table{"T", "T.DB", &t};
    sink.BeginTable(table);
    sink.Record();
    out.Flush();
    EXPECT_EQ(ReadFile(dir / "out"), "");
    for (int i = 0; i < 400; ++i) {
        t.Next();
        sink.Record();
    }
    out.Flush();
    const std::size_t written = ReadFile(dir / "out").size();
    EXPECT_GE(written, TStreamBuffer::kBlock);
    EXPECT_LT(written, 2 * TStreamBuffer::kBlock);
    sink.Abort();
    out.Close();
    const std::string sent = ReadFile(dir / "out");
    EXPECT_EQ(sent.substr(written),
              "\n\\.\nSELECT * FROM \"dorvek-cli: dönüştürme yarıda kaldı, bu döküm eksik\";\n");
}

namespace {

// A piece of a large text, and its text by hand: in COPY, between SQL
// quotes, in a JSON string.
struct TUnit {
    std::string raw, copy, quoted, json;
};
const TUnit kUnits[] = {
    {"Ab", "Ab", "Ab", "Ab"},
    {"'", "'", "''", "'"},
    {"\"", "\"", "\"", "\\\""},
    {"\t", "\\t", "\t", "\\u0009"},
    {"\n", "\\n", "\n", "\\u000a"},
    {"\x01", "\x01", "\x01", "\\u0001"},
    {"\xC3\xBC", "\xC3\xBC", "\xC3\xBC", "\xC3\xBC"},
    {"\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"\xC2\x85", "\xC2\x85", "\xC2\x85", "\\u0085"},
    // What MySQL writes in hexadecimal and SQLite a CR in.
    {"\\", "\\\\", "\\", "\\\\"},
    {"\r\n", "\\r\\n", "\r\n", "\\u000d\\u000a"},
    // Ill-formed: each byte U+FFFD in JSON (the lead cut short by the next unit).
    {"\xFF", "\xFF", "\xFF", "\xEF\xBF\xBD"},
    {"\xE2\x82", "\xE2\x82", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

// Units in an order of their own until the text has size bytes; the first
// `kinds` units only.
TUnit LargeText(std::size_t size, std::size_t kinds) {
    TUnit text;
    std::uint32_t state = 7;
    while (text.raw.size() < size) {
        state = state * 1103515245u + 12345u;
        const TUnit& u = kUnits[(state >> 16) % kinds];
        text.raw += u.raw;
        text.copy += u.copy;
        text.quoted += u.quoted;
        text.json += u.json;
    }
    return text;
}

std::string LargeBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = 11;
    for (char& c : bytes) c = static_cast<char>((state = state * 6364136223846793005ull + 1) >> 56);
    return bytes;
}

} // namespace

// Values larger than a block go into the stream in pieces while their row is
// made: the pieces join into the text of the whole, every escape and every
// character as in a short value (a JSON string is cut between characters,
// base64 has its padding at the end only), and the row counts whole against
// the INSERT statement's bound although part of it went out: the second row
// begins a statement of its own.
TEST(SqlSink, LargeValuesGoOutInPieces) {
    // 460,000 bytes of text with a backslash and a CR (hexadecimal in MySQL
    // and SQLite), 200,000 without (quoted there), a BLOB of 150,001 bytes:
    // more than 1 MiB of row in MySQL and SQLite.
    const TUnit escaped = LargeText(460000, std::size(kUnits)), quoted = LargeText(200000, 10);
    const std::string blob = LargeBytes(150001);
    FakeTable t({{"No", ftInteger}, {"Not", ftMemo}, {"Düz", ftMemo}, {"Resim", ftBlob}});
    t.AddRecord({std::int64_t{1}, escaped.raw, quoted.raw, blob});
    t.AddRecord({std::int64_t{2}, std::string("x"), std::string("y"), std::string("z")});

    const std::string columns = R"(("No", "Not", "Düz", "Resim"))";
    EXPECT_TRUE(Sql({&t}, {TSqlDialect::PostgreSql, false, true}, {"T"}).text ==
                "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
                "SET client_min_messages = warning;\nBEGIN;\n"
                "COPY \"T\" " + columns + " FROM stdin;\n"
                "1\t" + escaped.copy + "\t" + quoted.copy + "\t\\\\x" + HexOf(blob) + "\n"
                "2\tx\ty\t\\\\x7a\n\\.\nCOMMIT;\n")
        << "PostgreSQL";
    EXPECT_TRUE(Sql({&t}, {TSqlDialect::MySql, false, true}, {"T"}).text ==
                "SET NAMES utf8mb4;\nBEGIN;\n"
                "INSERT INTO `T` (`No`, `Not`, `Düz`, `Resim`) VALUES\n"
                "(1,_utf8mb4 X'" + HexOf(escaped.raw) + "','" + quoted.quoted + "',X'" + HexOf(blob) + "');\n"
                "INSERT INTO `T` (`No`, `Not`, `Düz`, `Resim`) VALUES\n(2,'x','y',X'7a');\nCOMMIT;\n")
        << "MySQL";
    EXPECT_TRUE(Sql({&t}, {TSqlDialect::Sqlite, false, true}, {"T"}).text ==
                "BEGIN;\n"
                "INSERT INTO \"T\" " + columns + " VALUES\n"
                "(1,CAST(X'" + HexOf(escaped.raw) + "' AS TEXT),'" + quoted.quoted + "',X'" + HexOf(blob) + "');\n"
                "INSERT INTO \"T\" " + columns + " VALUES\n(2,'x','y',X'7a');\nCOMMIT;\n")
        << "SQLite";
    const std::string second = "{\"No\":2,\"Not\":\"x\",\"Düz\":\"y\",\"Resim\":";
    EXPECT_TRUE(Jsonl(t).text == "{\"No\":1,\"Not\":\"" + escaped.json + "\",\"Düz\":\"" + quoted.json +
                                     "\",\"Resim\":\"" + Base64Of(blob) + "\"}\n" + second + "\"eg==\"}\n")
        << "JSON Lines, base64";
    EXPECT_TRUE(Jsonl(t, {TBinaryText::Hex}).text == "{\"No\":1,\"Not\":\"" + escaped.json + "\",\"Düz\":\"" +
                                                         quoted.json + "\",\"Resim\":\"" + HexOf(blob) + "\"}\n" +
                                                         second + "\"7a\"}\n")
        << "JSON Lines, hexadecimal";
}

// A record whose reading fails after pieces of its large value went out:
// a stream holds the start of the whole dump (rows before, part of the
// value), no COMMIT, and a dump's end that no load takes; a file target is
// taken back.
TEST(SqlSink, ARecordThatFailsAfterItsPiecesWentOut) {
    FakeTable t({{"No", ftInteger}, {"Resim", ftBlob}, {"Not", ftMemo}});
    t.AddRecord({std::int64_t{1}, std::string("ab"), std::string("c")});
    t.AddRecord({std::int64_t{2}, LargeBytes(1 << 20), std::string("d")});
    t.AddRecord({std::int64_t{3}, std::string("ef"), std::string("g")});
    using TMake = std::function<std::unique_ptr<TRecordSink>(TTextWriter&, TTextTarget*)>;
    const std::pair<std::string, TMake> sinks[] = {
        {"postgresql", [](TTextWriter& out, TTextTarget* target) {
             return std::make_unique<TSqlSink>(out, TSqlOptions{TSqlDialect::PostgreSql, false, false}, target);
         }},
        {"mysql", [](TTextWriter& out, TTextTarget* target) {
             return std::make_unique<TSqlSink>(out, TSqlOptions{TSqlDialect::MySql, false, false}, target);
         }},
        {"sqlite", [](TTextWriter& out, TTextTarget* target) {
             return std::make_unique<TSqlSink>(out, TSqlOptions{TSqlDialect::Sqlite, false, true}, target);
         }},
        {"jsonl", [](TTextWriter& out, TTextTarget* target) {
             return std::make_unique<TJsonlSink>(out, TJsonlOptions{}, target);
         }},
    };
    for (const auto& entry : sinks) {
        const std::string& name = entry.first;
        const TMake& make = entry.second;
        SCOPED_TRACE(name);
        t.failReadAtRecord = 0;
        const std::string whole = ::Run({&t}, [&](TTextWriter& out) { return make(out, nullptr); }, {"T"}).text;
        const std::size_t second = whole.find(name == "jsonl" ? "{\"No\":2" : name == "postgresql" ? "\n2\t" : "(2,");
        ASSERT_NE(second, std::string::npos);

        // The memo after the BLOB cannot be read.
        t.failReadAtRecord = 2;
        t.failReadAtField = 2;
        TempDir dir;
        for (bool stream : {true, false}) {
            SCOPED_TRACE(stream ? "stream" : "file");
            const std::string file = dir / (stream ? "stream" : "file");
            const int fd = stream ? ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
            std::unique_ptr<TTextTarget> target;
            if (stream) target = std::make_unique<TDescriptorTarget>(fd);
            else target = std::make_unique<TWholeFileTarget>(file);
            TTextWriter out;
            const std::unique_ptr<TRecordSink> sink = make(out, target.get());
            NoGauge gauge;
            TTableNotes notes;
            t.Open();
            SetFacts(t);
            t.First();
            sink->BeginRun();
            EXPECT_THROW(WriteTable({"T", "/veri/T.DB", &t}, *sink, gauge, notes), EDatabaseError);
            sink->Abort();
            if (!stream) {
                EXPECT_FALSE(std::filesystem::exists(file));
                continue;
            }
            ::close(fd);
            std::string sent = ReadFile(file);
            // A dump's stream ends with a statement no server takes, so that
            // no load keeps what went out (PostgreSQL's COPY data ended first).
            if (name != "jsonl") {
                const std::string end = std::string(name == "postgresql" ? "\n\\.\n" : "\n") +
                                        "SELECT * FROM \"dorvek-cli: dönüştürme yarıda kaldı, bu döküm eksik\";\n";
                ASSERT_GE(sent.size(), end.size());
                EXPECT_EQ(sent.substr(sent.size() - end.size()), end);
                sent.resize(sent.size() - end.size());
            }
            EXPECT_GT(sent.size(), second + TStreamBuffer::kBlock) << "no piece went out";
            // At most row 2 up to the end of its BLOB's text.
            EXPECT_LE(sent.size(), second + 16 + 2 * (1u << 20));
            EXPECT_EQ(whole.compare(0, sent.size(), sent), 0) << "not the start of the dump";
            EXPECT_EQ(sent.find("COMMIT"), std::string::npos);
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"stream"}) << "the file target left something behind";
    }
}

// With a target the sink opens it, and the stream appears whole at EndRun or
// not at all after Abort (the SQL sink has its target through the same buffer).
TEST(JsonlSink, ItsTargetAppearsWholeOrNotAtAll) {
    TempDir dir;
    FakeTable t({{"A", ftSmallint}});
    t.AddRecord({std::int64_t{7}});
    const std::string file = dir / "t.jsonl";
    for (bool abort : {true, false}) {
        SCOPED_TRACE(abort);
        TTextWriter out;
        TWholeFileTarget target(file);
        TJsonlSink sink(out, {}, &target);
        t.Open();
        t.First();
        sink.BeginRun();
        // A file without a name where the file system makes one: no pending name then.
        const std::string pending = sink.PendingFile();
        if (!pending.empty()) {
            EXPECT_TRUE(std::filesystem::exists(pending)) << pending;
        }
        sink.BeginTable({"T", "T.DB", &t});
        sink.Record();
        EXPECT_FALSE(std::filesystem::exists(file));
        if (abort) {
            sink.Abort();
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the run left a file behind";
            continue;
        }
        TTableNotes notes;
        sink.EndTable(notes);
        sink.EndRun();
        EXPECT_FALSE(std::filesystem::exists(pending));
        EXPECT_EQ(ReadFile(file), "{\"A\":7}\n");
    }
    // A sink with a writer of its own, as a format's row makes it.
    TSqlSink sql(std::make_unique<TWholeFileTarget>(dir / "t.sql"), {TSqlDialect::Sqlite, false, true});
    t.First();
    sql.BeginRun();
    sql.BeginTable({"T", "T.DB", &t});
    sql.Record();
    TTableNotes notes;
    sql.EndTable(notes);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.sql"));
    sql.EndRun();
    EXPECT_EQ(ReadFile(dir / "t.sql"), "BEGIN;\nINSERT INTO \"T\" (\"A\") VALUES\n(7);\nCOMMIT;\n");
}

TEST(SqlNames, WhatEachDialectHolds) {
    struct Case {
        TSqlDialect dialect;
        std::string name, expected;
    };
    const std::string long64(64, 'a');
    const Case cases[] = {
        {TSqlDialect::PostgreSql, "a\r\nb ", "a\r\nb "},
        {TSqlDialect::MySql, "a\r\nb ", "a\nb_"},
        {TSqlDialect::Sqlite, "a\r\nb ", "a\nb "},
        {TSqlDialect::MySql, "  ", "__"},
        {TSqlDialect::PostgreSql, "", "_"},
        {TSqlDialect::Sqlite, "", "_"},
        // Ill-formed UTF-8 (a Latin-1 file name) becomes U+FFFD.
        {TSqlDialect::PostgreSql, "M\xFC\x9F", "M\xEF\xBF\xBD\xEF\xBF\xBD"},
        // MySQL keeps no character beyond U+FFFF.
        {TSqlDialect::MySql, "x\xF0\x9F\x98\x80", "x\xEF\xBF\xBD"},
        {TSqlDialect::Sqlite, "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"},
        // PostgreSQL: 63 bytes, cut before a character that would not fit whole.
        {TSqlDialect::PostgreSql, std::string(62, 'a') + "\xC3\xBC", std::string(62, 'a')},
        {TSqlDialect::PostgreSql, long64, std::string(63, 'a')},
        // MySQL: 64 characters.
        {TSqlDialect::MySql, std::string(70, 'a'), long64},
    };
    std::string u70, u64;
    for (int i = 0; i < 70; ++i) (i < 64 ? u64 : u70) += "\xC3\xBC";
    u70 = u64 + u70;
    EXPECT_EQ(SqlName(TSqlDialect::MySql, u70), u64);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(SqlName(c.dialect, c.name), c.expected) << i;
    }
    std::string out;
    AppendQuotedName(out, TSqlDialect::MySql, "a`b\"");
    EXPECT_EQ(out, "`a``b\"`");
    out.clear();
    AppendQuotedName(out, TSqlDialect::Sqlite, "a`b\"");
    EXPECT_EQ(out, "\"a`b\"\"\"");
}

TEST(SqlNames, UniqueWithinTheDialectsLength) {
    TSqlNameSet names(TSqlDialect::PostgreSql);
    EXPECT_EQ(names.Take("Ad"), "Ad");
    EXPECT_EQ(names.Take("AD"), "AD_1");
    EXPECT_EQ(names.Take("ad"), "ad_2");
    EXPECT_EQ(names.Take("AD_1"), "AD_1_1");
    // Two long names the same in their first 63 bytes.
    EXPECT_EQ(names.Take(std::string(63, 'x') + "1"), std::string(63, 'x'));
    EXPECT_EQ(names.Take(std::string(63, 'x') + "2"), std::string(61, 'x') + "_1");
    TSqlNameSet my(TSqlDialect::MySql);
    EXPECT_EQ(my.Take("a "), "a_");
    EXPECT_EQ(my.Take("a_"), "a__1");
}

TEST(JsonlSink, OneObjectALine) {
    FakeTable t = EveryKind();
    const Output o = Jsonl(t);
    EXPECT_EQ(o.text,
              "{\"No\":1,\"Ad\":\"O'Brien\\\\\",\"Tutar\":1.5,\"Fiyat\":\"-0.50\",\"Var\":true,\"Gün\":\"2018-01-01\","
              "\"Saat\":\"18:00:00\",\"An\":\"2018-01-01 12:00:00\",\"Not\":\"a\\u0009b\\u000d\\u000ac\","
              "\"Ham\":\"AP8=\",\"Resim\":\"AQI=\"}\n"
              "{\"No\":2,\"Ad\":\"x\",\"Tutar\":null,\"Fiyat\":\"123.45\",\"Var\":false,\"Gün\":\"1899-12-31\","
              "\"Saat\":\"00:00:00\",\"An\":\"1899-12-29 06:00:00\",\"Not\":\"\\\\.\",\"Ham\":\"AAA=\",\"Resim\":\"\"}\n"
              "{\"No\":3,\"Ad\":null,\"Tutar\":null,\"Fiyat\":null,\"Var\":null,\"Gün\":null,\"Saat\":null,"
              "\"An\":null,\"Not\":null,\"Ham\":null,\"Resim\":null}\n");
    EXPECT_EQ(o.notes.Warnings, (std::vector<std::string>{kCut, NotNumbers(2)}));
}

TEST(JsonlSink, BinariesInHexOrLeftOut) {
    FakeTable t({{"Ham", ftBytes, 2}, {"Resim", ftGraphic}, {"N", ftFloat}});
    t.AddRecord({std::string("\x00\xff", 2), std::string("\x01\x02"), 1e16});
    t.AddRecord({std::nullopt, std::nullopt, -0.0});
    EXPECT_EQ(Jsonl(t, {TBinaryText::Hex}).text,
              "{\"Ham\":\"00ff\",\"Resim\":\"0102\",\"N\":1e+16}\n{\"Ham\":null,\"Resim\":null,\"N\":-0}\n");
    EXPECT_EQ(Jsonl(t, {TBinaryText::Omit}).text, "{\"Ham\":\"AP8=\",\"N\":1e+16}\n{\"Ham\":null,\"N\":-0}\n");
}
