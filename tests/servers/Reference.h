#pragma once
// What the servers must give back: every table also goes through the csv
// layout, whose cells are the reference, and each value is compared in a
// canonical form of its type (a double by its bits, a time by its
// milliseconds, binaries in lower-case hexadecimal), since each server
// writes numbers and times in its own way.

#include "engine/Fields.h"
#include "export/JsonlSink.h"
#include "export/RecordSink.h"
#include "export/SqlSink.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::test {

using TCell = std::optional<std::string>; // nullopt: NULL, blank
using TRow = std::vector<TCell>;

// Every fixture table that opens without a password, by its path.
std::vector<std::string> FixtureTables();

struct TColumnInfo {
    std::string Name; // as the table gives it, UTF-8
    TFieldType Type;
};

struct TTableDump {
    std::vector<TColumnInfo> Columns;
    std::vector<TRow> Csv; // the csv layout's cells: UTF-8, binaries in hexadecimal, blank as nullopt
    TTableNotes Notes;     // of the sink's run
    int KeyFields = 0;     // the header's count of primary key fields
};

// The table at path, opened as the text-stream sinks open their tables,
// through the csv layout and then through the sink into the file out.
TTableDump DumpSql(const std::string& path, const std::string& sqlName, const TSqlOptions& options,
                   const std::string& out);
TTableDump DumpJsonl(const std::string& path, const TJsonlOptions& options, const std::string& out);

// RFC 4180 text, LF or CR LF. An empty cell is nullopt unless quoted; with
// quotedEmptyIsNull a quoted empty cell is nullopt too (the csv layout's ""
// stands for the blank of a one-field record).
std::vector<TRow> ParseCsv(std::string_view text, bool quotedEmptyIsNull);

// The canonical form of a value of the type as the csv layout writes it, and
// as each server gives it back (PostgreSQL's COPY ... CSV; the text of a
// MySQL CAST(... AS CHAR) or its HEX() for binaries; SQLite's text, or
// hex() for binaries). MySQL and SQLite keep no negative zero: signedZero
// false takes -0 for 0.
std::string Canonical(TFieldType type, const std::string& csvText, bool signedZero = true);
std::string CanonicalPostgres(TFieldType type, const std::string& text);
std::string CanonicalMySql(TFieldType type, const std::string& text);
std::string CanonicalSqlite(TFieldType type, const std::string& text);

// What a server's floating-point type holds beside the finite doubles.
struct TFloats {
    bool SignedZero = true; // else -0 reads back as 0
    bool Infinities = true; // else they are NULL
    bool NaN = true;        // else it is NULL
};
inline constexpr TFloats kPostgresFloats{};
inline constexpr TFloats kMySqlFloats{false, false, false};
inline constexpr TFloats kSqliteFloats{false, true, false};

// The csv reference in canonical form, as a server with those floats holds it.
std::vector<TRow> CanonicalCsv(const TTableDump& dump, const TFloats& floats = {});

// Rows as multisets (a server may give them back in key order): empty when
// they are the same, else what differs, for the failure message.
std::string CompareRows(std::vector<TRow> expected, std::vector<TRow> got);

// Bytes, BLOB, OLE and graphic.
bool IsBinaryType(TFieldType type);

std::string Hex(std::string_view bytes);
std::string Unhex(std::string_view hex);
std::string Unbase64(std::string_view text);

} // namespace dorvek::test
