#pragma once
// Reading a database back through SQLite's own C API, and running tables
// through the SQLite sink as a run does.

#include "engine/Table.h"
#include "export/ExportRun.h"
#include "export/SqliteSink.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvek::test {

// One value as SQLite holds it: its storage class and what it holds.
struct TCell {
    int Type = SQLITE_NULL;
    std::int64_t Integer = 0;
    double Real = 0;
    std::string Bytes; // TEXT or BLOB
    friend bool operator==(const TCell&, const TCell&) = default;
};

inline TCell Null() { return {}; }
inline TCell Int(std::int64_t v) { return {SQLITE_INTEGER, v, 0, {}}; }
inline TCell Real(double v) { return {SQLITE_FLOAT, 0, v, {}}; }
inline TCell Text(std::string v) { return {SQLITE_TEXT, 0, 0, std::move(v)}; }
inline TCell Blob(std::string v) { return {SQLITE_BLOB, 0, 0, std::move(v)}; }

inline void PrintTo(const TCell& c, std::ostream* os) {
    switch (c.Type) {
    case SQLITE_INTEGER: *os << "INTEGER " << c.Integer; break;
    case SQLITE_FLOAT: {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", c.Real);
        *os << "REAL " << text;
        break;
    }
    case SQLITE_TEXT: *os << "TEXT \"" << c.Bytes << "\""; break;
    case SQLITE_BLOB: {
        *os << "BLOB x'";
        for (unsigned char b : c.Bytes) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            *os << hex;
        }
        *os << "'";
        break;
    }
    default: *os << "NULL";
    }
}

using TRows = std::vector<std::vector<TCell>>;

// A database opened read-only (or one held elsewhere), queried row by row.
class TDatabase {
public:
    explicit TDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        owned_ = true;
    }
    explicit TDatabase(sqlite3* db) : db_(db) {}
    ~TDatabase() {
        if (owned_) sqlite3_close(db_);
    }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    TRows Rows(const std::string& sql) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        TRows rows;
        int step;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<TCell>& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                TCell c;
                c.Type = sqlite3_column_type(s, i);
                if (c.Type == SQLITE_INTEGER) c.Integer = sqlite3_column_int64(s, i);
                if (c.Type == SQLITE_FLOAT) c.Real = sqlite3_column_double(s, i);
                if (c.Type == SQLITE_TEXT || c.Type == SQLITE_BLOB) {
                    const void* p = c.Type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, i))
                                                          : sqlite3_column_blob(s, i);
                    c.Bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
                }
                row.push_back(std::move(c));
            }
        }
        sqlite3_finalize(s);
        if (step != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        return rows;
    }
    // The first column of the first row.
    TCell One(const std::string& sql) const {
        const TRows rows = Rows(sql);
        if (rows.empty() || rows[0].empty()) throw std::runtime_error(sql + ": no row");
        return rows[0][0];
    }
    // The texts of the first column, row by row.
    std::vector<std::string> Texts(const std::string& sql) const {
        std::vector<std::string> texts;
        for (const auto& row : Rows(sql)) texts.push_back(row.at(0).Bytes);
        return texts;
    }

private:
    sqlite3* db_ = nullptr;
    bool owned_ = false;
};

struct TQuietGauge final : TCustomGauge {};

// A table file as a run opens it for this output.
inline void OpenForSqlite(TTable& table, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
    ApplySqliteEncoding(table.Options);
    table.Open();
}

// One table of a run: the sink names it after its file's base name.
inline TSinkTable SinkTable(TDataSet& data, const std::string& path) {
    return {std::filesystem::path(path).stem().string(), path, &data};
}

// One run over the tables at paths, each opened as above; a failure aborts
// the run and travels on. The notes of each table, in order.
inline std::vector<TTableNotes> RunTables(TRecordSink& sink, const std::vector<std::string>& paths) {
    std::vector<TTableNotes> notes;
    TQuietGauge bar;
    try {
        sink.BeginRun();
        for (const std::string& path : paths) {
            TTable table;
            OpenForSqlite(table, path);
            table.First();
            WriteTable(SinkTable(table, path), sink, bar, notes.emplace_back());
            table.Close();
        }
        sink.EndRun();
    } catch (...) {
        sink.Abort();
        throw;
    }
    return notes;
}

// The same over table sources already open.
inline std::vector<TTableNotes> RunSources(TRecordSink& sink, const std::vector<TSinkTable>& tables) {
    std::vector<TTableNotes> notes;
    TQuietGauge bar;
    try {
        sink.BeginRun();
        for (const TSinkTable& table : tables) {
            table.Data->First();
            WriteTable(table, sink, bar, notes.emplace_back());
        }
        sink.EndRun();
    } catch (...) {
        sink.Abort();
        throw;
    }
    return notes;
}

} // namespace dorvek::test
