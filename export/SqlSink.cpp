#include "SqlSink.h"

#include "CsvValueText.h"
#include "DisplayName.h"
#include "FloatText.h"
#include "ValueText.h"
#include "engine/TypedValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

namespace dorvek {

bool ParseSqlDialect(std::string_view word, TSqlDialect& dialect) {
    if (word == "postgresql") dialect = TSqlDialect::PostgreSql;
    else if (word == "mysql") dialect = TSqlDialect::MySql;
    else if (word == "sqlite") dialect = TSqlDialect::Sqlite;
    else return false;
    return true;
}

TSqlOptionsFault CheckSqlOptions(const TSqlOptions& options) {
    if (options.Drop && options.DataOnly) return TSqlOptionsFault::DropWithDataOnly;
    return TSqlOptionsFault::None;
}

namespace {

// An INSERT statement ends once it holds this much, far below the smallest
// max_allowed_packet a MySQL or MariaDB server starts with (16 MiB by
// default, 4 MiB in older MySQL), so that one row more still fits.
constexpr std::size_t kStatementBytes = 1 << 20;

// MySQL's limits: a row's columns apart from TEXT and BLOB, a key, DECIMAL's decimals.
constexpr std::size_t kMySqlRowBytes = 65535;
constexpr std::size_t kMySqlKeyBytes = 3072;
constexpr int kMySqlDecimalScale = 30;
// Its widest BCD as text: a sign, "0", the point and 32 decimals.
constexpr int kBcdTextLength = 35;

// "-" when below zero, digits, then "." and digits: the form that goes
// unquoted into a statement.
bool PlainDecimal(std::string_view text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const std::size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() && i > fraction;
}

// The text with each quote doubled, at most 2n bytes: between quotes, the
// same text whether or not a MySQL server reads backslashes as escapes, as
// long as the text holds none.
char* WriteDoubledQuotes(char* out, std::string_view text) {
    for (char c : text) {
        *out++ = c;
        if (c == '\'') *out++ = '\'';
    }
    return out;
}

// PostgreSQL's COPY text format escapes backslash, tab, LF and CR with a
// backslash; any other byte is as it is. At most 2n bytes.
constexpr std::array<char, 256> kCopyEscape = [] {
    std::array<char, 256> escape{};
    escape['\\'] = '\\';
    escape['\t'] = 't';
    escape['\n'] = 'n';
    escape['\r'] = 'r';
    return escape;
}();

char* WriteCopyText(char* out, std::string_view text) {
    for (char c : text) {
        const char escape = kCopyEscape[static_cast<unsigned char>(c)];
        if (escape) {
            *out++ = '\\';
            c = escape;
        }
        *out++ = c;
    }
    return out;
}

// What the cell writers of every dialect share: where the text goes and what
// it counts.
struct TCells {
    TRowText& row;
    TLostValues& lost;
    bool null = false; // the last cell was written as NULL

    void Integer(std::int64_t value) {
        row.Done(WriteInteger(row.Room(kMaxIntegerText), value));
    }
    void Finite(double value) { row.Done(WriteShortestFloat(row.Room(kMaxShortestFloatText), value)); }
    // A date, time or time stamp as the csv layout writes it, between the
    // quotes given; false (nothing written) for a value outside the calendar.
    bool Moment(std::int32_t day, std::int32_t ms, bool date, bool time, char quote) {
        char* start = row.Room(25);
        char* p = quote ? start + 1 : start;
        char* const text = p;
        if (date) p = WriteCsvDate(p, day);
        if (date && time && p != text) *p++ = ' ';
        if (time && (!date || p != text)) p = WriteCsvTime(p, ms);
        if (p == text) return false;
        if (quote) {
            *start = quote;
            *p++ = quote;
        }
        row.Done(p);
        return true;
    }
    void Hex(std::string_view prefix, std::string_view bytes, std::string_view suffix = "") {
        row.Append(prefix);
        row.AppendPieces(bytes, AppendHex);
        row.Append(suffix);
    }
};

// Dates, times and time stamps between the dialect's quotes (none in COPY).
template <class TDialectCells, char Quote>
struct TMomentCells : TCells {
    void Date(std::int32_t day) {
        if (!Moment(day, 0, true, false, Quote)) Self().Null();
    }
    void Time(std::int32_t ms) {
        if (!Moment(0, ms, false, true, Quote)) Self().Null();
    }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        if (!Moment(day, ms, true, true, Quote)) Self().Null();
    }
    TDialectCells& Self() { return static_cast<TDialectCells&>(*this); }
};

// PostgreSQL's COPY text format: tab between cells, \N for NULL, texts
// escaped (WriteCopyText).
struct TPostgresCells : TMomentCells<TPostgresCells, 0> {
    void Null() {
        row.Append("\\N");
        null = true;
    }
    void Boolean(bool value) { row.Put(value ? 't' : 'f'); }
    void Float(double value) {
        if (std::isnan(value)) row.Append("NaN");
        else if (std::isinf(value)) row.Append(value > 0 ? "Infinity" : "-Infinity");
        else Finite(value);
    }
    void Decimal(std::string_view digits) {
        if (PlainDecimal(digits)) row.Append(digits);
        else Text(digits);
    }
    void Text(std::string_view text) {
        if (TRowText::Large(text)) return LargeText(text);
        row.Write(2 * text.size(), [&](char* out) { return WriteCopyText(out, text); });
    }
    // Out of the way of the short texts.
    __attribute__((noinline)) void LargeText(std::string_view text) { row.WritePieces(text, 2, WriteCopyText); }
    // bytea in hex; its own backslash is escaped for COPY.
    void Bytes(std::string_view bytes, TFieldType) { Hex("\\\\x", bytes); }
};

// What the dialects of INSERT statements share: NULL, quoted texts, X'..' binaries.
template <class TDialectCells>
struct TLiteralCells : TMomentCells<TDialectCells, '\''> {
    using TCells::row;
    void Null() {
        row.Append("NULL");
        this->null = true;
    }
    void Quoted(std::string_view text) {
        if (TRowText::Large(text)) return LargeQuoted(text);
        row.Write(2 * text.size() + 2, [&](char* out) {
            *out = '\'';
            out = WriteDoubledQuotes(out + 1, text);
            *out = '\'';
            return out + 1;
        });
    }
    // Out of the way of the short texts.
    __attribute__((noinline)) void LargeQuoted(std::string_view text) {
        row.Put('\'');
        row.WritePieces(text, 2, WriteDoubledQuotes);
        row.Put('\'');
    }
    void Bytes(std::string_view bytes, TFieldType) { this->Hex("X'", bytes, "'"); }
};

// MySQL and MariaDB literals. A text with a backslash (which a server reads
// as an escape unless it runs with NO_BACKSLASH_ESCAPES) or a CR (which the
// mariadb client drops before an LF) is written as hexadecimal UTF-8.
struct TMySqlCells : TLiteralCells<TMySqlCells> {
    bool decimalAsText = false; // the column is VARCHAR: beyond DECIMAL's decimals

    void Boolean(bool value) { row.Append(value ? "TRUE" : "FALSE"); }
    // DOUBLE has no NaN and no infinities.
    void Float(double value) {
        if (std::isfinite(value)) return Finite(value);
        ++lost.NotNumbers;
        Null();
    }
    void Decimal(std::string_view digits) {
        if (!decimalAsText && PlainDecimal(digits)) row.Append(digits);
        else Text(digits);
    }
    void Text(std::string_view text) {
        if (text.find_first_of("\\\r") != std::string_view::npos) return Hex("_utf8mb4 X'", text, "'");
        Quoted(text);
    }
};

// SQLite literals. A text with a CR (which the sqlite3 shell drops before
// an LF) is written as hexadecimal UTF-8 cast to text.
struct TSqliteCells : TLiteralCells<TSqliteCells> {
    void Boolean(bool value) { row.Put(value ? '1' : '0'); }
    // REAL holds infinities (a literal beyond the doubles reads as one), not NaN.
    void Float(double value) {
        if (std::isnan(value)) {
            ++lost.NotNumbers;
            return Null();
        }
        if (std::isinf(value)) row.Append(value > 0 ? "9e999" : "-9e999");
        else Finite(value);
    }
    // TEXT: a number would lose digits to REAL.
    void Decimal(std::string_view digits) { Text(digits); }
    void Text(std::string_view text) {
        if (text.find('\r') != std::string_view::npos) return Hex("CAST(X'", text, "' AS TEXT)");
        Quoted(text);
    }
};

bool IsText(TFieldType type) { return type == ftString || type == ftMemo || type == ftFmtMemo; }

bool IsBinary(TFieldType type) {
    switch (type) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}

} // namespace

// One dump: the tables' definitions and rows in one dialect.
class TSqlSink::TDialect {
public:
    TDialect(TStreamBuffer& buffer, const TSqlOptions& options)
        : buffer_(buffer), options_(options), tableNames_(options.Dialect) {}

    void BeginRun();
    void BeginTable(const TSinkTable& table);
    void Record();
    void EndTable(TTableNotes& notes);
    void EndRun();

private:
    struct TColumn {
        const TField* field;
        TFieldType type;
        std::string quoted; // the name in the dialect's quotes
        bool key;
        bool countCut;      // alpha and memo: a text cut at a zero byte is counted
        bool asText;        // MySQL: an alpha column as TEXT, a BCD column as VARCHAR
    };

    TSqlDialect Dialect() const { return options_.Dialect; }
    std::string Quoted(std::string_view name) const {
        std::string out;
        AppendQuotedName(out, Dialect(), name);
        return out;
    }
    void Warn(const std::string& text) { warnings_.push_back("Uyarı: " + shownSource_ + ": " + text); }
    std::string ColumnType(const TColumn& column) const;
    void FitMySqlRow();
    std::size_t MySqlKeyBytes() const;
    std::string KeyList(bool prefixes) const;
    void WriteCreateTable(std::string& out) const;
    void WriteKey(std::string& out);
    void EndInsert(std::string& out);
    template <class TCellWriter>
    void WriteRow(const std::vector<TValueVisit<TCellWriter>>& visits, TCellWriter& cells);

    TStreamBuffer& buffer_;
    const TSqlOptions& options_;
    TSqlNameSet tableNames_;

    // The current table.
    std::string quotedTable_;
    std::string shownSource_;
    std::vector<TColumn> columns_;
    bool keyed_ = false;
    bool blankKey_ = false; // a key value was NULL: the key cannot be a primary key
    bool skipped_ = false;  // no columns: nothing is written
    std::string insertHead_;     // INSERT INTO ... VALUES
    bool inInsert_ = false;
    std::uint64_t statementBytes_ = 0;
    TLostValues lost_;
    std::vector<std::string> warnings_;
    std::vector<TValueVisit<TPostgresCells>> postgresVisits_;
    std::vector<TValueVisit<TMySqlCells>> mySqlVisits_;
    std::vector<TValueVisit<TSqliteCells>> sqliteVisits_;
};

void TSqlSink::TDialect::BeginRun() {
    std::string& out = buffer_.Text();
    switch (Dialect()) {
    case TSqlDialect::PostgreSql:
        // Without notices: DROP TABLE IF EXISTS of a table that is not there says so otherwise.
        out += "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
               "SET client_min_messages = warning;\nBEGIN;\n";
        break;
    case TSqlDialect::MySql:
        out += "SET NAMES utf8mb4;\n";
        if (options_.DataOnly) out += "BEGIN;\n";
        break;
    case TSqlDialect::Sqlite:
        out += "BEGIN;\n";
        break;
    }
}

void TSqlSink::TDialect::EndRun() {
    if (Dialect() != TSqlDialect::MySql || options_.DataOnly) buffer_.Text() += "COMMIT;\n";
    buffer_.Commit();
}

std::string TSqlSink::TDialect::ColumnType(const TColumn& column) const {
    const TFieldFacts& facts = column.field->Facts();
    const std::string length = std::to_string(std::max(column.field->Size(), 1));
    const std::string precision = std::to_string(facts.Precision), scale = std::to_string(facts.Scale);
    constexpr const char* kMySqlText = " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin";
    switch (Dialect()) {
    case TSqlDialect::PostgreSql:
        switch (column.type) {
        case ftString: return "VARCHAR(" + length + ")";
        case ftMemo: case ftFmtMemo: return "TEXT";
        case ftSmallint: return "SMALLINT";
        case ftWord: case ftInteger: case ftAutoInc: return "INTEGER";
        case ftFloat: case ftCurrency: return "DOUBLE PRECISION";
        case ftBCD: return facts.Precision > 0 ? "NUMERIC(" + precision + "," + scale + ")" : "NUMERIC";
        case ftBoolean: return "BOOLEAN";
        case ftDate: return "DATE";
        case ftTime: return "TIME(3)";
        case ftDateTime: return "TIMESTAMP(3)";
        default: return IsBinary(column.type) ? "BYTEA" : "TEXT";
        }
    case TSqlDialect::MySql:
        switch (column.type) {
        case ftString: return (column.asText ? std::string("TEXT") : "VARCHAR(" + length + ")") + kMySqlText;
        case ftMemo: case ftFmtMemo: return std::string("LONGTEXT") + kMySqlText;
        case ftSmallint: return "SMALLINT";
        case ftWord: case ftInteger: case ftAutoInc: return "INTEGER";
        case ftFloat: case ftCurrency: return "DOUBLE";
        case ftBCD:
            if (column.asText) return "VARCHAR(" + std::to_string(kBcdTextLength) + ")" + kMySqlText;
            return facts.Precision > 0 ? "DECIMAL(" + precision + "," + scale + ")" : "DECIMAL(65,30)";
        case ftBoolean: return "BOOLEAN";
        case ftDate: return "DATE";
        case ftTime: return "TIME(3)";
        case ftDateTime: return "DATETIME(3)";
        default: return IsBinary(column.type) ? "LONGBLOB" : std::string("LONGTEXT") + kMySqlText;
        }
    case TSqlDialect::Sqlite:
        switch (column.type) {
        case ftString: return "VARCHAR(" + length + ")";
        case ftMemo: case ftFmtMemo: return "TEXT";
        case ftSmallint: return "SMALLINT";
        case ftWord: case ftInteger: case ftAutoInc: {
            // A lone key column declared INTEGER would be the rowid, which
            // makes up a number for a blank key.
            const bool rowid = column.key && std::count_if(columns_.begin(), columns_.end(),
                                                           [](const TColumn& c) { return c.key; }) == 1;
            return rowid ? "INT" : "INTEGER";
        }
        case ftFloat: case ftCurrency: return "REAL";
        case ftBCD: return "TEXT";
        case ftBoolean: return "BOOLEAN";
        case ftDate: return "DATE";
        case ftTime: return "TIME";
        case ftDateTime: return "TIMESTAMP";
        default: return IsBinary(column.type) ? "BLOB" : "TEXT";
        }
    }
    return "TEXT";
}

namespace {

// What a column of the type takes of a MySQL row (TEXT and BLOB: their
// pointer) and of a key; for a key, text and binary columns by their prefix.
std::size_t MySqlBytes(TFieldType type, int size, bool asText, bool key) {
    const std::size_t characters = static_cast<std::size_t>(std::max(size, 1));
    switch (type) {
    case ftString:
        if (asText && !key) return 12;
        return 4 * characters + (key ? 0 : 4 * characters > 255 ? 2 : 1);
    case ftSmallint: return 2;
    case ftWord: case ftInteger: case ftAutoInc: return 4;
    case ftFloat: case ftCurrency: return 8;
    case ftBCD: return asText ? 4 * kBcdTextLength + 1 : 16;
    case ftBoolean: return 1;
    case ftDate: return 3;
    case ftTime: return 5;
    case ftDateTime: return 7;
    case ftBytes: case ftVarBytes: return key ? characters : 12;
    default: return key ? 4 * 255 : 12;
    }
}

} // namespace

// MySQL counts the longest text of every VARCHAR column against one row
// limit: beyond it the alpha columns outside the key become TEXT.
void TSqlSink::TDialect::FitMySqlRow() {
    std::size_t bytes = (columns_.size() + 7) / 8 + 8;
    for (const TColumn& c : columns_) bytes += MySqlBytes(c.type, c.field->Size(), c.asText, false);
    if (bytes <= kMySqlRowBytes) return;
    for (TColumn& c : columns_)
        if (c.type == ftString && !c.key) c.asText = true;
    Warn("MySQL'in satır sınırı (" + std::to_string(kMySqlRowBytes) +
         " bayt) aşıldığından anahtar dışındaki alfa alanları TEXT olarak tanımlandı.");
}

std::size_t TSqlSink::TDialect::MySqlKeyBytes() const {
    std::size_t bytes = 0;
    for (const TColumn& c : columns_)
        if (c.key) bytes += MySqlBytes(c.type, c.field->Size(), c.asText, true);
    return bytes;
}

// The key columns, quoted; with prefixes, a MySQL text or binary column
// without a length gets the length of its prefix in the key.
std::string TSqlSink::TDialect::KeyList(bool prefixes) const {
    std::string list;
    for (const TColumn& c : columns_) {
        if (!c.key) continue;
        if (!list.empty()) list += ", ";
        list += c.quoted;
        if (!prefixes) continue;
        if (c.type == ftBytes || c.type == ftVarBytes) list += "(" + std::to_string(std::max(c.field->Size(), 1)) + ")";
        else if (c.type != ftString && (IsBinary(c.type) || IsText(c.type))) list += "(255)";
    }
    return list;
}

void TSqlSink::TDialect::WriteCreateTable(std::string& out) const {
    if (options_.Drop) out += "DROP TABLE IF EXISTS " + quotedTable_ + ";\n";
    out += "CREATE TABLE " + quotedTable_ + " (\n";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        out += "    " + columns_[i].quoted + " " + ColumnType(columns_[i]);
        if (i + 1 < columns_.size()) out += ",\n";
    }
    if (keyed_ && Dialect() == TSqlDialect::Sqlite) out += ",\n    PRIMARY KEY (" + KeyList(false) + ")";
    out += "\n)";
    if (Dialect() == TSqlDialect::MySql) out += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";
    out += ";\n";
}

void TSqlSink::TDialect::BeginTable(const TSinkTable& table) {
    const TDataSet& data = *table.Data;
    shownSource_ = DisplayName(table.SourcePath);
    columns_.clear();
    warnings_.clear();
    lost_ = {};
    keyed_ = blankKey_ = inInsert_ = false;
    postgresVisits_.clear();
    mySqlVisits_.clear();
    sqliteVisits_.clear();

    const std::string tableName = tableNames_.Take(table.Name);
    if (tableName != table.Name)
        Warn("tablo adı SQL'de " + DisplayName(tableName) + " olarak yazıldı.");
    quotedTable_ = Quoted(tableName);
    TSqlNameSet names(Dialect());
    for (int i = 0; i < data.FieldCount(); ++i) {
        const TField* field = data.Fields(i);
        const std::string name = names.Take(field->FieldName());
        if (name != field->FieldName())
            Warn("alan adı " + DisplayName(field->FieldName()) + " SQL'de " + DisplayName(name) +
                 " olarak yazıldı.");
        const TFieldType type = field->DataType();
        const bool key = field->Facts().Key;
        keyed_ = keyed_ || key;
        const bool wideDecimal = Dialect() == TSqlDialect::MySql && type == ftBCD &&
                                 field->Facts().Scale > kMySqlDecimalScale;
        if (wideDecimal && !options_.DataOnly)
            Warn("BCD alanı " + DisplayName(name) + " " + std::to_string(field->Facts().Scale) +
                 " ondalık tutuyor, MySQL'in DECIMAL'i en çok " + std::to_string(kMySqlDecimalScale) +
                 ": bütün basamaklarıyla VARCHAR(" + std::to_string(kBcdTextLength) + ") olarak yazıldı.");
        columns_.push_back({field, type, Quoted(name), key, type == ftString || type == ftMemo, wideDecimal});
        switch (Dialect()) {
        case TSqlDialect::PostgreSql: postgresVisits_.push_back(ValueVisitor<TPostgresCells>(type)); break;
        case TSqlDialect::MySql: mySqlVisits_.push_back(ValueVisitor<TMySqlCells>(type)); break;
        case TSqlDialect::Sqlite: sqliteVisits_.push_back(ValueVisitor<TSqliteCells>(type)); break;
        }
    }
    skipped_ = columns_.empty();
    if (skipped_) {
        Warn("tablonun yazılacak alanı yok: SQL çıktısına alınmadı.");
        return;
    }
    if (Dialect() == TSqlDialect::MySql && !options_.DataOnly) FitMySqlRow();

    std::string& out = buffer_.Text();
    if (!options_.DataOnly) WriteCreateTable(out);
    std::string list;
    for (const TColumn& c : columns_) list += (list.empty() ? "" : ", ") + c.quoted;
    if (Dialect() == TSqlDialect::PostgreSql) {
        out += "COPY " + quotedTable_ + " (" + list + ") FROM stdin;\n";
    } else {
        if (Dialect() == TSqlDialect::MySql && !options_.DataOnly) out += "BEGIN;\n";
        insertHead_ = "INSERT INTO " + quotedTable_ + " (" + list + ") VALUES\n";
    }
    buffer_.Written();
}

template <class TCellWriter>
void TSqlSink::TDialect::WriteRow(const std::vector<TValueVisit<TCellWriter>>& visits, TCellWriter& cells) {
    constexpr char kBetween = std::is_same_v<TCellWriter, TPostgresCells> ? '\t' : ',';
    const std::size_t n = columns_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TColumn& c = columns_[i];
        if (i > 0) cells.row.Put(kBetween);
        if constexpr (std::is_same_v<TCellWriter, TMySqlCells>) cells.decimalAsText = c.asText;
        cells.null = false;
        visits[i](*c.field, cells);
        if (c.countCut && c.field->TextCutAtZero()) ++lost_.CutTexts;
        if (c.key && cells.null) blankKey_ = true;
    }
}

void TSqlSink::TDialect::Record() {
    if (skipped_) return;
    // A large value's pieces may have gone out before the row ends.
    const std::uint64_t start = buffer_.Position();
    {
        TRowText row(buffer_);
        switch (Dialect()) {
        case TSqlDialect::PostgreSql: {
            TPostgresCells cells{{{row, lost_}}};
            WriteRow(postgresVisits_, cells);
            row.Put('\n');
            break;
        }
        case TSqlDialect::MySql:
        case TSqlDialect::Sqlite: {
            if (!inInsert_) {
                row.Append(insertHead_);
                inInsert_ = true;
                statementBytes_ = 0;
            } else {
                row.Append(",\n");
            }
            row.Put('(');
            if (Dialect() == TSqlDialect::MySql) {
                TMySqlCells cells{{{{row, lost_}}}};
                WriteRow(mySqlVisits_, cells);
            } else {
                TSqliteCells cells{{{{row, lost_}}}};
                WriteRow(sqliteVisits_, cells);
            }
            row.Put(')');
            break;
        }
        }
        row.Flush();
    }
    if (inInsert_) {
        statementBytes_ += buffer_.Position() - start;
        if (statementBytes_ >= kStatementBytes) EndInsert(buffer_.Text());
    }
    buffer_.Written();
}

void TSqlSink::TDialect::EndInsert(std::string& out) {
    if (!inInsert_) return;
    out += ";\n";
    inInsert_ = false;
}

void TSqlSink::TDialect::WriteKey(std::string& out) {
    if (!keyed_ || options_.DataOnly) return;
    switch (Dialect()) {
    case TSqlDialect::PostgreSql:
        if (!blankKey_) {
            out += "ALTER TABLE " + quotedTable_ + " ADD PRIMARY KEY (" + KeyList(false) + ");\n";
            return;
        }
        out += "CREATE INDEX ON " + quotedTable_ + " (" + KeyList(false) + ");\n";
        break;
    case TSqlDialect::MySql:
        if (MySqlKeyBytes() > kMySqlKeyBytes) {
            Warn("anahtar MySQL'in anahtar sınırından (" + std::to_string(kMySqlKeyBytes) +
                 " bayt) uzun: birincil anahtar tanımlanmadı.");
            return;
        }
        out += "ALTER TABLE " + quotedTable_ + (blankKey_ ? " ADD INDEX (" : " ADD PRIMARY KEY (") + KeyList(true) +
               ");\n";
        if (!blankKey_) return;
        break;
    case TSqlDialect::Sqlite:
        return; // in CREATE TABLE
    }
    Warn("anahtar alanlarında boş değer var: birincil anahtar yerine sıradan bir dizin tanımlandı.");
}

void TSqlSink::TDialect::EndTable(TTableNotes& notes) {
    if (!skipped_) {
        std::string& out = buffer_.Text();
        if (Dialect() == TSqlDialect::PostgreSql) {
            out += "\\.\n";
        } else {
            EndInsert(out);
            if (Dialect() == TSqlDialect::MySql && !options_.DataOnly) out += "COMMIT;\n";
        }
        WriteKey(out);
        buffer_.Written();
    }
    for (std::string& warning : warnings_) notes.Warnings.push_back(std::move(warning));
    warnings_.clear();
    lost_.Warn(shownSource_, notes);
}

TSqlSink::TSqlSink(TTextWriter& out, TSqlOptions options, TTextTarget* target)
    : buffer_(out, target), options_(options), dialect_(std::make_unique<TDialect>(buffer_, options_)) {}

TSqlSink::TSqlSink(std::unique_ptr<TTextTarget> target, TSqlOptions options)
    : buffer_(std::move(target)), options_(options), dialect_(std::make_unique<TDialect>(buffer_, options_)) {}

TSqlSink::~TSqlSink() = default;

void TSqlSink::BeginRun() {
    buffer_.Open();
    dialect_->BeginRun();
}
void TSqlSink::BeginTable(const TSinkTable& table) { dialect_->BeginTable(table); }
void TSqlSink::Record() { dialect_->Record(); }
void TSqlSink::EndTable(TTableNotes& notes) { dialect_->EndTable(notes); }
void TSqlSink::EndRun() { dialect_->EndRun(); }
// A stream keeps what went out of a run that broke off, and some loads
// commit what they were given (psql --single-transaction): so the stream
// ends with a statement every server refuses, which takes the load's
// transaction down with it. PostgreSQL's COPY data is ended first (a row
// cut short, or an empty one, fails COPY by itself).
void TSqlSink::Abort() noexcept {
    if (buffer_.SentToAStream()) {
        std::string end = options_.Dialect == TSqlDialect::PostgreSql ? "\n\\.\n" : "\n";
        end += kBrokenOffStatement;
        buffer_.SendInstead(end);
    }
    buffer_.Discard();
}

} // namespace dorvek
