#pragma once
// The SQLite output: every table of a run as one SQL table of one database
// file, with typed columns, the table's key and two tables that describe the
// sources. Values are bound to one prepared INSERT per table as the types
// they are (never as text that SQLite would parse again). A large BLOB that
// only BLOBs and blanks follow in its row is written into its row in pieces
// (SQLite's incremental I/O), so that SQLite never holds a copy of it.
//
// Column types (the declared type; the value's storage class):
//   alpha, memo, formatted memo   TEXT; TEXT, as the csv layout's text
//   short, long, autoincrement    INTEGER; INTEGER
//   logical                       BOOLEAN; INTEGER 0 or 1
//   number, money                 REAL; REAL (a NaN is stored as NULL and counted)
//   BCD                           TEXT; TEXT, the exact decimal with its declared decimals
//   date, time, timestamp         DATE, TIME, TIMESTAMP; TEXT as 2018-01-31,
//                                 13:05:00.250, 2020-02-01 01:00:01
//   bytes, BLOB, OLE, graphic     BLOB; BLOB (OLE and graphic without their 8-byte header)
//   a blank value                 NULL
// A keyed table's key fields are its PRIMARY KEY. When the records break the
// key (the same key twice, or a blank one where the key is the row id), the
// table is made again without the constraint, keeping every record, and an
// ordinary index on the key fields is made after the rows.
//
// The metadata tables (created when missing; one row per table and per column):
//   _dorvek_tables   table_name, source_path, records, header_records, level,
//                    code_page, code_page_source, encrypted, key_fields, primary_key
//   _dorvek_columns  table_name, column_name, position, type, type_name, size,
//                    precision, scale, in_key, nan_nulls

#include "RecordSink.h"
#include "engine/OpenOptions.h"

#include <memory>
#include <string>

struct sqlite3;

namespace dorvek {

inline constexpr const char* kSqliteTablesTable = "_dorvek_tables";
inline constexpr const char* kSqliteColumnsTable = "_dorvek_columns";

// What a table is opened with for this output: names and text delivered in
// UTF-8, and a table that records no code page read as DOS code page 437
// whatever the locale, so that the database is the same on every machine.
void ApplySqliteEncoding(TOpenOptions& open);

enum class TSqliteMode {
    // A new database under a temporary name beside the target (".NAME.XXXXXX",
    // see TAtomicTarget), built in one transaction without sync and without a
    // journal file, which takes the target's place at EndRun; Abort removes it.
    Create,
    // The tables are added to the existing database at the target in one
    // transaction, committed at EndRun and rolled back by Abort. A table whose
    // name is taken there fails at BeginTable, before any of its rows.
    Append,
    // A database in memory (tests, the fuzzer), kept after EndRun for Database().
    Memory,
};

class TSqliteSink final : public TRecordSink {
public:
    // fileName: the database as the run writes it (its extension already added).
    explicit TSqliteSink(std::string fileName, TSqliteMode mode = TSqliteMode::Create);
    // Takes back what EndRun did not finish, as Abort does.
    ~TSqliteSink() override;
    TSqliteSink(const TSqliteSink&) = delete;
    TSqliteSink& operator=(const TSqliteSink&) = delete;

    // The database's page size in bytes (a power of two from 512 to 65536),
    // for a new database; before BeginRun.
    void SetPageSize(int bytes);

    // Failures raise EInOutError (with the system's error number) when the
    // file system failed, else Exception; each message names the table.
    void BeginRun() override;
    void BeginTable(const TSinkTable& table) override;
    void Record() override;
    void EndTable(TTableNotes& notes) override;
    void EndRun() override;
    void Abort() noexcept override;

    // The SQL name BeginTable gave the table it began last; empty before.
    const std::string& TableName() const;
    // Memory: the database, open from BeginRun until the sink goes; nullptr
    // in the other modes.
    sqlite3* Database() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dorvek
