// dorvek-cli with the formats of databases, workbooks and dumps, end to end:
// several tables and folders into one target, whole or nothing, read back by
// the programs users load them into (the sqlite3 shell, openpyxl, Python's
// json). The sinks' own tests check every value; these check the runs.

#include "CliProcess.h"
#include "tests/support/LargeValues.h"
#include "LargeTable.h"
#include "tests/support/BinaryTexts.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;
using Args = std::vector<std::string>;

class CliFormats : public TTempDirTest {
protected:
    CliFormats() : TTempDirTest("dorvek-cliformats-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    TCliResult Run(const Args& args) { return RunCli(DORVEK_CLI, args, dir_); }
    // A program users load the output into, its standard output as text.
    TCliResult Consumer(const std::string& program, const Args& args) { return RunCli(program, args, dir_, "C.UTF-8"); }

    // A table of n records: an id and a name.
    std::string Table(const std::string& name, int n) {
        const std::string path = Path(name);
        ParadoxWriter w(path, Level::V7);
        w.AddField('I', "Id");
        w.AddField('A', 10, "Ad");
        for (int i = 1; i <= n; ++i) w.AddRecord({i, "ad " + std::to_string(i)});
        w.Finish();
        return path;
    }
    std::string Sql(const std::string& db, const std::string& query) {
        const TCliResult r = Consumer("/usr/bin/sqlite3", {db, query});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_F(CliFormats, SeveralTablesAndAFolderIntoOneDatabase) {
    const std::string a = Table("A.DB", 3), b = Table("B.DB", 5);
    fs::create_directories(Path("sub"));
    fs::copy_file(DORVEK_FIXTURES "/long.db", Path("sub/long.db"));
    const TCliResult r = Run({"--format", "sqlite", a, b, Path("sub"), Path("veri")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 tablodan 3 tanesi dönüştürüldü.\n");
    const std::string db = Path("veri.sqlite");
    EXPECT_EQ(Sql(db, "SELECT table_name, source_path, records FROM _dorvek_tables ORDER BY table_name"),
              "A|" + a + "|3\nB|" + b + "|5\nlong|long.db|3\n");
    EXPECT_EQ(Sql(db, "SELECT Id, typeof(Id), Ad FROM B WHERE Id = 4"), "4|integer|ad 4\n");

    // Added to it in one go; a table already there fails before anything is written.
    const std::string c = Table("C.DB", 2);
    ASSERT_EQ(Run({"--format", "sqlite", "--append", c, db}).status, 0);
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM C"), "2\n");
    const std::string before = ReadFile(db);
    const TCliResult clash = Run({"--format", "sqlite", "--append", a, db});
    EXPECT_EQ(clash.status, 1);
    EXPECT_EQ(ReadFile(db), before);
}

// A BLOB of 48 MB and a memo of 8 MB, read back by the sqlite3 shell byte for
// byte: once the BLOB last in its row, into a new database and appended to
// one, and once followed by the memo.
TEST_F(CliFormats, LargeValuesIntoADatabase) {
    ASSERT_TRUE(WrittenByChild([&] {
        const std::string blob = BigBlob(), memo = BigMemo();
        for (const std::string name : {"sonda", "ortada"}) {
            MbWriter mb;
            ParadoxWriter w(Path(name + ".db"), Level::V7);
            const Value data = mb.Store('B', 10, blob, BlobPlace::Single), note = mb.Store('M', 10, memo, BlobPlace::Single);
            w.AddField('I', "Id");
            if (name == "sonda") {
                w.AddField('M', 10, "Not");
                w.AddField('B', 10, "Veri");
                w.AddRecord({1, note, data});
            } else {
                w.AddField('B', 10, "Veri");
                w.AddField('M', 10, "Not");
                w.AddRecord({1, data, note});
            }
            w.Finish();
            mb.Write(Path(name + ".mb"));
        }
    }));
    const TCliResult last = Run({"--format", "sqlite", Path("sonda.db"), Path("sonda")});
    const TCliResult middle = Run({"--format", "sqlite", Path("ortada.db"), Path("ortada")});
    const TCliResult appended = Run({"--format", "sqlite", "--append", Path("sonda.db"), Path("ortada.sqlite")});
    for (const TCliResult* r : {&last, &middle, &appended}) ASSERT_EQ(r->status, 0) << r->err;
    // Last in its row the BLOB goes in through SQLite's incremental I/O: the
    // table's BLOB, the memo as stored and in UTF-8, and fixed buffers (the
    // page cache, SQLite's copy of the memo); not SQLite's copy of the BLOB.
    EXPECT_LT(last.peakKb / 1024, 48 + 2 * 8 + 40) << "peak " << last.peakKb / 1024 << " MB";
    EXPECT_LT(appended.peakKb / 1024, 48 + 2 * 8 + 40) << "peak " << appended.peakKb / 1024 << " MB";
    // Followed by a text it is bound where the table holds it, and SQLite's
    // record of the row holds it once more; not zeros standing for it as
    // well, which SQLite would write out whole before the text.
    EXPECT_LT(middle.peakKb / 1024, 2 * 48 + 3 * 8 + 40) << "peak " << middle.peakKb / 1024 << " MB";

    // By hand: the memo in UTF-8, ý (FD) as C3 BD.
    const std::string blob = BigBlob(), memo = BigMemo();
    std::string utf8;
    for (char c : memo) utf8 += c == '\xFD' ? std::string("\xC3\xBD") : std::string(1, c);
    for (const auto& [db, table] : {std::pair{"sonda.sqlite", "sonda"}, {"ortada.sqlite", "ortada"}, {"ortada.sqlite", "sonda"}}) {
        SCOPED_TRACE(std::string(db) + " " + table);
        const std::string blobFile = Path(std::string(table) + ".bin"), memoFile = Path(std::string(table) + ".txt");
        EXPECT_EQ(Sql(Path(db), std::string("SELECT Id, typeof(Veri), typeof(\"Not\"), writefile('") + blobFile +
                                    "', Veri), writefile('" + memoFile + "', \"Not\") FROM " + table),
                  "1|blob|text|" + std::to_string(blob.size()) + "|" + std::to_string(utf8.size()) + "\n");
        EXPECT_TRUE(ReadFile(blobFile) == blob) << "the BLOB differs";
        EXPECT_TRUE(ReadFile(memoFile) == utf8) << "the memo differs";
        EXPECT_EQ(Sql(Path(db), "PRAGMA integrity_check"), "ok\n");
    }
}

// One table that cannot be converted takes the whole database back, and an
// old one stays as it was; --salvage leaves out the table that does not open.
TEST_F(CliFormats, ATableThatFailsTakesTheTargetBack) {
    const std::string a = Table("A.DB", 3);
    const std::string locked = Path("P.DB");
    {
        ParadoxWriter w(locked, Level::V7);
        w.SetPassword("gizli");
        w.AddField('I', "Id");
        w.AddRecord({1});
        w.Finish();
    }
    const std::string target = Path("eski.sqlite");
    std::ofstream(target) << "eski";
    const TCliResult failed = Run({"--format", "sqlite", a, locked, target});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("tablosu dönüştürülemediği için hiçbir tablo yazılmadı"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor."), std::string::npos);
    EXPECT_EQ(ReadFile(target), "eski");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".eski", 0), std::string::npos) << entry.path();

    const TCliResult salvaged = Run({"--format", "sqlite", "--salvage", a, locked, target});
    EXPECT_EQ(salvaged.status, 1) << "a table is missing";
    EXPECT_EQ(salvaged.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(Sql(target, "SELECT count(*) FROM A"), "3\n");
}

// A stop signal mid-run takes the database back: the old file stays and no
// temporary file or journal is left. The run is held by its progress bar on
// a terminal nobody reads, drawn with a very long source name (as in the
// target tests), until the signal is sent.
TEST_F(CliFormats, AStopSignalTakesTheTargetBack) {
    const std::string a = Table("A.DB", 3);
    Table("B.DB", 2000);
    std::string b = dir_.string() + "/";
    for (int i = 0; i < 1800; ++i) b += "./";
    b += "B.DB";
    const std::string target = Path("eski.sqlite");
    std::ofstream(target) << "eski";
    TTemporaryFileWatch watch(dir_);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char lc[] = "LC_ALL=C";
        char* envp[] = {lc, nullptr};
        ::execle(DORVEK_CLI, DORVEK_CLI, "--format", "sqlite", a.c_str(), b.c_str(), target.c_str(), nullptr, envp);
        ::_exit(127);
    }
    EXPECT_TRUE(watch.Wait(".eski.sqlite."));
    ::kill(pid, SIGTERM);
    std::string shown;
    const int status = DrainTerminal(pid, master, shown);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_NE(shown.find("dorvek-cli: Dönüştürme durduruldu (SIGTERM): -> " + target), std::string::npos);
    EXPECT_NE(shown.find("  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor."), std::string::npos);
    EXPECT_EQ(ReadFile(target), "eski");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"A.DB", "B.DB", "eski.sqlite"}));
}

TEST_F(CliFormats, AWorkbookASheetPerTable) {
    const std::string a = Table("A.DB", 3), b = Table("B.DB", 2);
    ASSERT_EQ(Run({"--format", "xlsx", a, b, Path("hepsi")}).status, 0);
    const TCliResult read = Consumer("/usr/bin/python3", {"-c",
                                                          "import openpyxl, sys\n"
                                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                          "for ws in wb.worksheets: print(ws.title, ws.max_row)\n",
                                                          Path("hepsi.xlsx")});
    EXPECT_EQ(read.out, "A 4\nB 3\n") << read.err;
    // One workbook per table with --out-dir; never to standard output.
    ASSERT_EQ(Run({"--format", "xlsx", "--out-dir", Path("kitaplar"), a, b}).status, 0);
    EXPECT_TRUE(fs::exists(Path("kitaplar/A.xlsx")));
    EXPECT_TRUE(fs::exists(Path("kitaplar/B.xlsx")));
    EXPECT_EQ(Run({"--format", "xlsx", a, "-"}).status, 2);
}

TEST_F(CliFormats, DumpsAndJsonLinesToStandardOutput) {
    const std::string a = Table("A.DB", 3), b = Table("B.DB", 2);
    // One dump of both tables, loaded by the sqlite3 shell as it comes.
    const TCliResult dump = Run({"--format", "sql", "--dialect", "sqlite", a, b, "-"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::ofstream(Path("dump.sql")) << dump.out;
    const TCliResult load = Consumer("/usr/bin/sqlite3", {Path("yuklenen.db"), ".read " + Path("dump.sql")});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(Sql(Path("yuklenen.db"), "SELECT (SELECT count(*) FROM A) || ' ' || (SELECT count(*) FROM B)"), "3 2\n");

    const TCliResult lines = Run({"--format", "jsonl", a, "-"});
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::ofstream(Path("a.jsonl")) << lines.out;
    const TCliResult parsed = Consumer("/usr/bin/python3", {"-c",
                                                            "import json, sys\n"
                                                            "rows = [json.loads(l) for l in open(sys.argv[1])]\n"
                                                            "print(len(rows), rows[2])\n",
                                                            Path("a.jsonl")});
    EXPECT_EQ(parsed.out, "3 {'Id': 3, 'Ad': 'ad 3'}\n") << parsed.err;
}

namespace {

// True when text is the parts one after the other.
bool Joins(const std::string& text, std::initializer_list<std::string_view> parts) {
    std::size_t at = 0;
    for (std::string_view part : parts) {
        if (text.size() - at < part.size() || text.compare(at, part.size(), part) != 0) return false;
        at += part.size();
    }
    return at == text.size();
}

// The big memo (LargeTable.h) in UTF-8: "\xFD" is ý; and as COPY and a JSON
// string escape it (quotes, CR and LF).
std::string MemoUtf8(const std::string& memo) {
    std::string text;
    for (char c : memo) text += c == '\xFD' ? std::string("\xC3\xBD") : std::string(1, c);
    return text;
}
std::string MemoCopy(const std::string& utf8) {
    std::string text;
    for (char c : utf8) text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return text;
}
std::string MemoJson(const std::string& utf8) {
    std::string text;
    for (char c : utf8)
        text += c == '\r'  ? std::string("\\u000d")
                : c == '\n' ? std::string("\\u000a")
                : c == '"'  ? std::string("\\\"")
                            : std::string(1, c);
    return text;
}

// Reads the one line of JSON Lines strictly, its binary in base64 or hex,
// and writes the value of Veri and the UTF-8 of Not into files.
const char* const kReadBigLine =
    "import base64, json, sys\n"
    "lines = open(sys.argv[1], 'rb').read().split(b'\\n')\n"
    "assert len(lines) == 2 and lines[1] == b'', len(lines)\n"
    "row = json.loads(lines[0].decode('utf-8'))\n"
    "assert list(row) == ['Id', 'Veri', 'Not'] and row['Id'] == 1, list(row)\n"
    "veri = bytes.fromhex(row['Veri']) if sys.argv[2] == 'hex' else base64.b64decode(row['Veri'], validate=True)\n"
    "open(sys.argv[3], 'wb').write(veri)\n"
    "open(sys.argv[4], 'wb').write(row['Not'].encode('utf-8'))\n";

} // namespace

// The csv layout's big table (a BLOB of 48 MB, a memo of 8 MB) as a dump of
// every dialect, with and without definitions, and as JSON Lines in base64
// and hexadecimal: the value's text is never whole in memory (the peak stays
// near the value's own size), its bytes are as worked out by hand, and
// sqlite3 and Python's json read the values back.
TEST_F(CliFormats, LargeValuesGoOutInPieces) {
    const std::string table = Path("big.db");
    ASSERT_TRUE(WriteBigTable(table, Path("big.mb")));
    struct Case {
        std::string name;
        Args options;
    };
    const Case cases[] = {
        {"postgresql", {"--format", "sql", "--dialect", "postgresql"}},
        {"postgresql-data", {"--format", "sql", "--dialect", "postgresql", "--data-only"}},
        {"mysql", {"--format", "sql", "--dialect", "mysql"}},
        {"mysql-data", {"--format", "sql", "--dialect", "mysql", "--data-only"}},
        {"sqlite", {"--format", "sql", "--dialect", "sqlite"}},
        {"sqlite-data", {"--format", "sql", "--dialect", "sqlite", "--data-only"}},
        {"base64", {"--format", "jsonl"}},
        {"hex", {"--format", "jsonl", "--binary", "hex"}},
    };
    // Every run before the test itself holds a value (see WriteBigTable).
    for (const Case& c : cases) {
        Args args = c.options;
        args.push_back(table);
        args.push_back(Path(c.name + ".out"));
        const TCliResult r = Run(args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        // The value (48 + 8 MB, the memo once more converted) and fixed
        // buffers; not the value's text (96 MB more) nor copies of it.
        EXPECT_LT(r.peakKb / 1024, 48 + 2 * 8 + 40) << c.name << ": peak " << r.peakKb / 1024 << " MB";
    }
    const TCliResult load = Consumer("/usr/bin/sqlite3", {Path("loaded.sqlite"), ".read " + Path("sqlite.out")});
    EXPECT_EQ(load.status, 0) << load.err.substr(0, 500);
    const TCliResult saved =
        Consumer("/usr/bin/sqlite3", {Path("loaded.sqlite"), "SELECT Id, typeof(Veri), typeof(\"Not\"), writefile('" +
                                                                 Path("sqlite.veri") + "', Veri), writefile('" +
                                                                 Path("sqlite.not") + "', \"Not\") FROM big"});
    for (const char* binary : {"base64", "hex"}) {
        const TCliResult read = Consumer("/usr/bin/python3", {"-c", kReadBigLine, Path(std::string(binary) + ".out"),
                                                              binary, Path(std::string(binary) + ".veri"),
                                                              Path(std::string(binary) + ".not")});
        EXPECT_EQ(read.status, 0) << binary << ": " << read.err;
    }

    const std::string blob = BigBlob(), memo = MemoUtf8(BigMemo());
    EXPECT_EQ(saved.out, "1|blob|text|" + std::to_string(blob.size()) + "|" + std::to_string(memo.size()) + "\n")
        << saved.err;
    for (const char* from : {"sqlite", "base64", "hex"}) {
        EXPECT_TRUE(ReadFile(Path(std::string(from) + ".veri")) == blob) << from << ": the BLOB differs";
        EXPECT_TRUE(ReadFile(Path(std::string(from) + ".not")) == memo) << from << ": the memo differs";
    }

    // By hand: the BLOB's hexadecimal after \\x, in X'...' and in base64; the
    // memo escaped in COPY and JSON, and in MySQL and SQLite (which hold a
    // CR) as hexadecimal UTF-8.
    const std::string hex = HexOf(blob), memoHex = HexOf(memo);
    const std::string pgHead = "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
                               "SET client_min_messages = warning;\nBEGIN;\n";
    const std::string pgCreate =
        "CREATE TABLE \"big\" (\n    \"Id\" INTEGER,\n    \"Veri\" BYTEA,\n    \"Not\" TEXT\n);\n";
    const std::string pgRows = "COPY \"big\" (\"Id\", \"Veri\", \"Not\") FROM stdin;\n1\t\\\\x";
    {
        const std::string copy = MemoCopy(memo);
        const std::string end = "\n\\.\nCOMMIT;\n";
        EXPECT_TRUE(Joins(ReadFile(Path("postgresql.out")), {pgHead, pgCreate, pgRows, hex, "\t", copy, end}));
        EXPECT_TRUE(Joins(ReadFile(Path("postgresql-data.out")), {pgHead, pgRows, hex, "\t", copy, end}));
    }
    const std::string myCreate =
        "CREATE TABLE `big` (\n    `Id` INTEGER,\n    `Veri` LONGBLOB,\n"
        "    `Not` LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;\n";
    const std::string myRows = "BEGIN;\nINSERT INTO `big` (`Id`, `Veri`, `Not`) VALUES\n(1,X'";
    EXPECT_TRUE(Joins(ReadFile(Path("mysql.out")),
                      {"SET NAMES utf8mb4;\n", myCreate, myRows, hex, "',_utf8mb4 X'", memoHex, "');\nCOMMIT;\n"}));
    EXPECT_TRUE(Joins(ReadFile(Path("mysql-data.out")),
                      {"SET NAMES utf8mb4;\n", myRows, hex, "',_utf8mb4 X'", memoHex, "');\nCOMMIT;\n"}));
    const std::string liteCreate =
        "CREATE TABLE \"big\" (\n    \"Id\" INTEGER,\n    \"Veri\" BLOB,\n    \"Not\" TEXT\n);\n";
    const std::string liteRows = "INSERT INTO \"big\" (\"Id\", \"Veri\", \"Not\") VALUES\n(1,X'";
    EXPECT_TRUE(Joins(ReadFile(Path("sqlite.out")),
                      {"BEGIN;\n", liteCreate, liteRows, hex, "',CAST(X'", memoHex, "' AS TEXT));\nCOMMIT;\n"}));
    EXPECT_TRUE(Joins(ReadFile(Path("sqlite-data.out")),
                      {"BEGIN;\n", liteRows, hex, "',CAST(X'", memoHex, "' AS TEXT));\nCOMMIT;\n"}));
    const std::string json = MemoJson(memo);
    EXPECT_TRUE(Joins(ReadFile(Path("hex.out")), {"{\"Id\":1,\"Veri\":\"", hex, "\",\"Not\":\"", json, "\"}\n"}));
    EXPECT_TRUE(Joins(ReadFile(Path("base64.out")),
                      {"{\"Id\":1,\"Veri\":\"", Base64Of(blob), "\",\"Not\":\"", json, "\"}\n"}));
}

// A record whose memo cannot be read after its BLOB of 1 MB went out in
// part: the run fails, a file target is not made, and on standard output the
// stream stops inside the BLOB's text, without COMMIT (a dump then ends with
// a statement no server takes): sqlite3 loads nothing of it, and a JSON
// Lines reader finds the first line whole and the second cut short.
TEST_F(CliFormats, ARecordThatFailsAfterItsPiecesWentOut) {
    const std::string table = Path("F.db");
    {
        MbWriter mb;
        ParadoxWriter w(table, Level::V7);
        w.AddField('I', "Id");
        w.AddField('B', 10, "Veri");
        w.AddField('M', 14, "Not");
        w.AddRecord({1, mb.Store('B', 10, "ab"), mb.Store('M', 14, "ilk")});
        // The leader holds 4 bytes; the value says it holds 5 there.
        w.AddRecord({2, mb.Store('B', 10, std::string(1 << 20, 'x'), BlobPlace::Single),
                     Value::Raw(BlobFieldBytes(14, "abcd", 0, 5, 1))});
        w.AddRecord({3, mb.Store('B', 10, "cd"), mb.Store('M', 14, "son")});
        w.Finish();
        mb.Write(Path("F.mb"));
    }
    const std::string reason = "field 'Not', record 2: the value of 5 bytes is said to be in the record";
    struct Case {
        std::string name;
        Args options;
        std::string rowsBefore, broken; // the stream up to the second record, and its start
    };
    const Case cases[] = {
        {"postgresql", {"--format", "sql", "--dialect", "postgresql"}, "1\t\\\\x6162\tilk\n", "2\t\\\\x7878"},
        {"mysql", {"--format", "sql", "--dialect", "mysql"}, "(1,X'6162','ilk'),\n", "(2,X'7878"},
        {"sqlite", {"--format", "sql", "--dialect", "sqlite"}, "(1,X'6162','ilk'),\n", "(2,X'7878"},
        {"jsonl", {"--format", "jsonl"}, "{\"Id\":1,\"Veri\":\"YWI=\",\"Not\":\"ilk\"}\n", "{\"Id\":2,\"Veri\":\"eHh4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = c.options;
        args.push_back(table);
        args.push_back(Path(c.name + ".out"));
        const TCliResult file = Run(args);
        EXPECT_EQ(file.status, 1);
        EXPECT_NE(file.err.find(reason), std::string::npos) << file.err;
        EXPECT_NE(file.err.find("Hiçbir şey yazılmadı: dosya oluşturulmadı."), std::string::npos) << file.err;
        EXPECT_FALSE(fs::exists(Path(c.name + ".out")));

        args.back() = "-";
        const TCliResult stream = Run(args);
        EXPECT_EQ(stream.status, 1);
        EXPECT_NE(stream.err.find(reason), std::string::npos) << stream.err;
        const std::size_t second = stream.out.find(c.rowsBefore + c.broken);
        ASSERT_NE(second, std::string::npos) << stream.out.substr(0, 1000);
        // Pieces of the BLOB's text went out, then, in a dump, an end that
        // no load takes.
        std::string sent = stream.out;
        if (c.name != "jsonl") {
            const std::string end = std::string(c.name == "postgresql" ? "\n\\.\n" : "\n") +
                                    "SELECT * FROM \"dorvek-cli: dönüştürme yarıda kaldı, bu döküm eksik\";\n";
            ASSERT_GT(sent.size(), end.size());
            EXPECT_EQ(sent.substr(sent.size() - end.size()), end);
            sent.resize(sent.size() - end.size());
        }
        const std::size_t text = second + c.rowsBefore.size() + c.broken.size() - 4;
        EXPECT_GT(sent.size(), text + (1u << 18));
        EXPECT_EQ(sent.find_first_not_of(c.name == "jsonl" ? "eHh4" : "78", text), std::string::npos);
        EXPECT_EQ(sent.find("COMMIT"), std::string::npos);
        std::ofstream(Path(c.name + ".stream"), std::ios::binary) << stream.out;
    }
    const TCliResult load = Consumer("/usr/bin/sqlite3", {Path("loaded.sqlite"), ".read " + Path("sqlite.stream")});
    EXPECT_NE(load.status, 0);
    EXPECT_EQ(Sql(Path("loaded.sqlite"), "SELECT count(*) FROM sqlite_master"), "0\n");
    const TCliResult read = Consumer("/usr/bin/python3", {"-c",
                                                          "import json, sys\n"
                                                          "lines = open(sys.argv[1], 'rb').read().split(b'\\n')\n"
                                                          "print(len(lines), json.loads(lines[0])['Not'])\n"
                                                          "try:\n"
                                                          "    json.loads(lines[1])\n"
                                                          "except ValueError:\n"
                                                          "    print('cut short')\n",
                                                          Path("jsonl.stream")});
    EXPECT_EQ(read.out, "2 ilk\ncut short\n") << read.err;
}

// Every real table into one database with --salvage: each table has the
// records its header counts.
TEST_F(CliFormats, EveryFixtureIntoOneDatabase) {
    const TCliResult r = Run({"--format", "sqlite", "--salvage", DORVEK_FIXTURES, Path("hepsi.sqlite")});
    EXPECT_EQ(r.status, 1) << "encrypted.db asks for its password";
    EXPECT_EQ(Sql(Path("hepsi.sqlite"), "SELECT count(*) FROM _dorvek_tables WHERE records != header_records"), "0\n");
    const std::string count = Sql(Path("hepsi.sqlite"), "SELECT count(*) FROM _dorvek_tables");
    EXPECT_GT(std::stoi(count), 25);
}

} // namespace
