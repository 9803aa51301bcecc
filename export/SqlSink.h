#pragma once
// SQL dumps for PostgreSQL, MySQL/MariaDB and SQLite: a record sink that
// writes one text stream of statements that the server's own client loads
// as it comes (psql, mariadb, sqlite3).
//
// The stream: the client's settings and BEGIN (BeginRun); per table DROP
// TABLE IF EXISTS (Drop), CREATE TABLE, the rows and, for a keyed table, its
// primary key (BeginTable ... EndTable); COMMIT (EndRun). PostgreSQL takes
// the rows by COPY in text format and its key after them; MySQL and SQLite
// take multi-row INSERT statements of a bounded size, MySQL its key after
// the rows, SQLite in CREATE TABLE. MySQL ends a transaction at every
// statement that defines a table, so there each table's rows are one
// transaction of their own; with DataOnly the whole dump is one there too.
// Without COMMIT (a run that broke off) a load keeps nothing of the
// transaction.

#include "RecordSink.h"
#include "SqlNames.h"
#include "TextStreamSink.h"
#include "TextWriter.h"

#include <memory>
#include <string_view>

namespace dorvek {

struct TSqlOptions {
    TSqlDialect Dialect = TSqlDialect::PostgreSql;
    // DROP TABLE IF EXISTS before each CREATE TABLE.
    bool Drop = false;
    // The rows alone, into tables that exist: no DROP, CREATE or key.
    bool DataOnly = false;
};

// "postgresql", "mysql" or "sqlite"; false for anything else.
bool ParseSqlDialect(std::string_view word, TSqlDialect& dialect);

enum class TSqlOptionsFault {
    None,
    DropWithDataOnly, // a dump without definitions has no table to drop
};
TSqlOptionsFault CheckSqlOptions(const TSqlOptions& options);

// The last line of a dump whose run broke off after some of it went to a
// stream: a query of a table no dump makes, which every server refuses.
inline constexpr std::string_view kBrokenOffStatement =
    "SELECT * FROM \"dorvek-cli: dönüştürme yarıda kaldı, bu döküm eksik\";\n";

// The tables' open options: OpenForUtf8Stream (TextStreamSink.h).
class TSqlSink final : public TRecordSink {
public:
    // Writes through out into target, which BeginRun opens and EndRun
    // commits; without a target the caller opens out before BeginRun and
    // closes it after EndRun.
    TSqlSink(TTextWriter& out, TSqlOptions options, TTextTarget* target = nullptr);
    // With a writer of its own, into the target (a format's row:
    // TWholeFileTarget for a file, TDescriptorTarget for standard output).
    TSqlSink(std::unique_ptr<TTextTarget> target, TSqlOptions options);
    ~TSqlSink() override;

    void BeginRun() override;
    void BeginTable(const TSinkTable& table) override;
    void Record() override;
    void EndTable(TTableNotes& notes) override;
    // COMMIT and everything still in the buffer go out; the target takes its place.
    void EndRun() override;
    // What the buffer still holds is dropped and the target taken back.
    void Abort() noexcept override;
    std::string PendingFile() const override { return buffer_.PendingFile(); }

    class TDialect;

private:
    TStreamBuffer buffer_;
    TSqlOptions options_;
    std::unique_ptr<TDialect> dialect_;
};

} // namespace dorvek
