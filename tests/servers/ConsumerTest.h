#pragma once
// What the consumer tests share: the server a test program starts once, and
// the small texts they build their queries from.

#include "AllTypes.h"
#include "Processes.h"
#include "Reference.h"
#include "tests/export/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::test {

// Starts TServer before the first test and stops it after the last; Server()
// is nullptr when it did not start (the start's failure is the program's).
template <class TServer>
class TServerEnvironment : public ::testing::Environment {
public:
    static TServer* Server() { return server_.get(); }
    void SetUp() override {
        try {
            server_ = std::make_unique<TServer>();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override { server_.reset(); }

private:
    static inline std::unique_ptr<TServer> server_;
};

// The name in the quotes given, the quote inside doubled; the tests' own, not the sink's.
inline std::string QuotedName(std::string_view name, char quote) {
    std::string q(1, quote);
    for (char c : name) {
        q += c;
        if (c == quote) q += quote;
    }
    return q + quote;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A select list of one expression per column, from its quoted name and its
// type; the server's names must be as many as the table's columns.
inline std::string SelectList(const std::vector<std::string>& names, const std::vector<TColumnInfo>& columns,
                              char quote, const std::function<std::string(const std::string&, TFieldType)>& expression) {
    EXPECT_EQ(names.size(), columns.size());
    std::string select;
    for (std::size_t i = 0; i < names.size() && i < columns.size(); ++i)
        select += (i ? ", " : "") + expression(QuotedName(names[i], quote), columns[i].Type);
    return select;
}

// The rows a query gave, one a line, their cells split by separator: "N"
// for NULL, else a value that read turns into its canonical form.
inline std::vector<TRow> TaggedRows(const std::string& text, char separator,
                                    const std::function<std::string(std::size_t column, const std::string&)>& read) {
    std::vector<TRow> rows;
    for (const std::string& line : Lines(text)) {
        TRow row;
        std::istringstream cells(line);
        std::size_t i = 0;
        for (std::string cell; std::getline(cells, cell, separator); ++i)
            row.push_back(cell == "N" ? std::nullopt : TCell(read(i, cell)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A table's name in the dumps: its file's base name.
inline std::string BaseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// One consumer of a dialect's dumps, as the checks all dialects share drive it.
struct TConsumer {
    TSqlDialect Dialect;
    TFloats Floats;
    // Makes an empty database of the name; returns what names it for the
    // others (for SQLite a file in the folder).
    std::function<std::string(const std::string& name, const TempDir& dir)> Create;
    // Loads the dump file with the consumer's own client.
    std::function<TRunResult(const std::string& database, const std::string& dump)> Load;
    // Runs the query; the answer's rows, one a line.
    std::function<std::string(const std::string& database, const std::string& sql)> Query;
    // Every value of the table in canonical form (Reference.h).
    std::function<std::vector<TRow>(const std::string& database, const std::string& table,
                                    const std::vector<TColumnInfo>& columns)>
        ReadBack;
    // A query that counts the columns of the table's primary key.
    std::function<std::string(const std::string& table)> KeyColumns;
};

struct TLoaded {
    std::string Database;
    TTableDump Dump;
};

// The table's dump loaded into a new database: the load must succeed and say nothing.
inline TLoaded LoadDump(const TConsumer& c, const std::string& path, const std::string& name,
                        const std::string& database, const TempDir& dir, const TSqlOptions& options) {
    TLoaded loaded{c.Create(database, dir), {}};
    const std::string file = dir / (database + ".sql");
    loaded.Dump = DumpSql(path, name, options, file);
    const TRunResult r = c.Load(loaded.Database, file);
    EXPECT_TRUE(r.Ok()) << path << "\n" << r.Shown();
    EXPECT_EQ(r.Err, "") << path;
    return loaded;
}

// Every fixture table loads, reads back as the csv layout writes it, and a
// keyed one has its key.
inline void CheckEveryFixtureTable(const TConsumer& c) {
    TempDir dir;
    const std::vector<std::string> tables = FixtureTables();
    ASSERT_GE(tables.size(), 33u);
    int n = 0;
    for (const std::string& path : tables) {
        SCOPED_TRACE(path);
        const std::string table = BaseName(path);
        const TLoaded l = LoadDump(c, path, table, "f" + std::to_string(++n), dir, {c.Dialect, false, false});
        EXPECT_EQ(CompareRows(CanonicalCsv(l.Dump, c.Floats), c.ReadBack(l.Database, table, l.Dump.Columns)), "");
        EXPECT_EQ(c.Query(l.Database, c.KeyColumns(table)), std::to_string(l.Dump.KeyFields) + "\n");
    }
}

// A second load fails on the table it made; with DROP TABLE it replaces it;
// without definitions it adds the rows to it.
inline void CheckDropAndDataOnly(const TConsumer& c) {
    TempDir dir;
    const std::string path = WriteAllTypesTable(dir.path().string());
    const std::string database = LoadDump(c, path, "types", "again", dir, {c.Dialect, false, false}).Database;
    auto load = [&](const TSqlOptions& options) {
        DumpSql(path, "types", options, dir / "again.sql");
        return c.Load(database, dir / "again.sql");
    };
    EXPECT_FALSE(load({c.Dialect, false, false}).Ok());
    EXPECT_EQ(c.Query(database, "SELECT count(*) FROM types"), "3\n");
    TRunResult r = load({c.Dialect, false, true});
    EXPECT_TRUE(r.Ok() && r.Err.empty()) << r.Shown();
    EXPECT_EQ(c.Query(database, "SELECT count(*) FROM types"), "6\n");
    r = load({c.Dialect, true, false});
    EXPECT_TRUE(r.Ok() && r.Err.empty()) << r.Shown();
    EXPECT_EQ(c.Query(database, "SELECT count(*) FROM types"), "3\n");
    // DROP TABLE IF EXISTS of a table that is not there says nothing either.
    const std::string fresh = c.Create("fresh", dir);
    DumpSql(path, "types", {c.Dialect, true, false}, dir / "fresh.sql");
    r = c.Load(fresh, dir / "fresh.sql");
    EXPECT_TRUE(r.Ok() && r.Err.empty()) << r.Shown();
}

} // namespace dorvek::test
