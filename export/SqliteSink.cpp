#include "SqliteSink.h"

#include "AtomicTarget.h"
#include "CsvValueText.h"
#include "TextWriter.h"
#include "engine/CodePage.h"
#include "engine/Exceptions.h"
#include "engine/TypedValue.h"

#include <sqlite3.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

namespace dorvek {

namespace {

// The DOS code page of the C locale, for tables that record none.
constexpr int kFixedOemCodePage = 437;
// Chosen by measurement on the benchmark's table (bench/NOTES.md): larger
// pages than SQLite's 4 KB make fewer, fuller B-tree steps; beyond 16 KB the
// gain is gone while small tables' files keep growing.
constexpr int kDefaultPageSize = 16384;
// The page cache, in KiB; with the engine's own few MB it keeps the run's
// memory flat and well under 32 MB.
constexpr int kCacheKb = 8192;
// How long an appending run waits for another program's write to end.
constexpr int kBusyMs = 5000;
// What stands for a zero byte in a name: SQLite would end the statement there.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct TFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TFinalize>;

struct TBlobClose {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

// The system's error number behind a failure of the file system; 0 when
// there is none to be had.
int SystemError(sqlite3* db, int result) {
    const int primary = result & 0xFF;
    if (!db || (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN)) return 0;
    int error = sqlite3_system_errno(db);
    // By then a later call may have overwritten errno; the file keeps its own.
    if (error == 0) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    // SQLite says "full" for ENOSPC and keeps no number then.
    if (error == 0 && primary == SQLITE_FULL) error = ENOSPC;
    return error;
}

// A failure of SQLite, with its own words after what was being done. One of
// the file system carries the system's error number, as the csv targets' do.
[[noreturn]] void Fail(sqlite3* db, int result, const std::string& what) {
    const std::string text = "SQLite: " + what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
    if (const int error = SystemError(db, result); error != 0) throw EInOutError(text, error);
    throw Exception(text);
}

void Exec(sqlite3* db, const std::string& sql, const std::string& what) {
    if (const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); result != SQLITE_OK)
        Fail(db, result, what);
}

TStatement Prepare(sqlite3* db, const std::string& sql, const std::string& what) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        Fail(db, result, what);
    }
    return TStatement(statement);
}

// A name as a statement holds it: in double quotes, a quote inside doubled.
std::string Quoted(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted += '"';
}

// A name with every zero byte replaced, so that no statement ends inside it.
std::string WithoutZeros(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '\0') out += kReplacement;
        else out += c;
    }
    return out;
}

// A file's name in UTF-8: as it is when it is valid UTF-8, else read in the
// code page of the table's text (the system that named the file most likely
// used it too); a byte that code page leaves undefined becomes U+FFFD.
std::string Utf8FileName(std::string_view name, int codePage) {
    TCodePageConverter check(kCodePageUtf8, "UTF-8");
    check.Convert(name);
    if (!check.Counts().Any()) return std::string(name);
    if (!IsKnownCodePage(codePage) || codePage == kCodePageUtf8) codePage = kFixedOemCodePage;
    return TCodePageConverter(codePage, "UTF-8").Convert(name);
}

// SQLite compares names ignoring the case of ASCII letters, and only of those.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

class TNames {
public:
    bool Taken(std::string_view name) const { return taken_.count(Folded(name)) != 0; }
    void Take(std::string_view name) { taken_.insert(Folded(name)); }
    // name, else the first of name_2, name_3 ... that is free.
    std::string Free(const std::string& name) const {
        std::string candidate = name;
        for (int n = 2; Taken(candidate); ++n) candidate = name + "_" + std::to_string(n);
        return candidate;
    }
    std::string TakeFree(const std::string& name) {
        std::string free = Free(name);
        Take(free);
        return free;
    }

private:
    std::unordered_set<std::string> taken_;
};

const char* DeclaredType(TFieldType type) {
    switch (type) {
    case ftString: case ftMemo: case ftFmtMemo: case ftBCD: return "TEXT";
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return "INTEGER";
    case ftBoolean: return "BOOLEAN";
    // Not MONEY: its numeric affinity would store whole amounts as integers.
    case ftFloat: case ftCurrency: return "REAL";
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime: return "TIMESTAMP";
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
        return "BLOB";
    default: return "";
    }
}

// Values above this size are bound from the table's own buffer, in a
// statement of their record alone, rather than copied.
constexpr std::size_t kBorrowAbove = 64 * 1024;
// A BLOB above this size may go in through SQLite's incremental I/O (see
// InsertLarge), so that SQLite's record of its row holds no copy of it.
// Measured (bench/NOTES.md): below it the handle's cost (it compiles a
// statement) outweighs the copy it saves, above it the copy's cost weighs more.
constexpr std::size_t kStreamAbove = 256 * 1024;
// What one sqlite3_blob_write is given, at most (it takes an int).
constexpr std::size_t kBlobPiece = 1 << 20;
// The copies of a batch's values, at most (about): a batch that reaches it
// goes in early.
constexpr std::size_t kBatchBytes = 1 << 20;
// Rows per INSERT, and values: one statement for many rows saves SQLite
// the work it does per statement (the cursor, the statement's transaction).
constexpr int kBatchRows = 64;
constexpr int kBatchValues = 2048;

// One value of a record, kept until its row is inserted: the table moves on
// meanwhile. Texts and bytes are copied into the batch's arena (Offset), or
// borrowed from the table when large (Borrowed, valid until the table moves).
// Zeros: a BLOB bound as that many zero bytes, written once its row is in.
struct TValue {
    enum TKind : std::uint8_t { Null, Integer, Real, Text, Blob, Zeros };
    TKind Kind = Null;
    const char* Borrowed = nullptr;
    std::size_t Size = 0;
    union {
        std::int64_t Int;
        double Float;
        std::size_t Offset;
    };
};

// Takes one value of the current record as what it is.
struct TCapture {
    TValue* Cell = nullptr;
    std::string* Arena = nullptr;
    std::uint64_t* Nans = nullptr;
    bool Borrowed = false; // a value of this record is borrowed

    void Keep(TValue::TKind kind, const char* bytes, std::size_t size) {
        Cell->Kind = kind;
        Cell->Size = size;
        if (size > kBorrowAbove) {
            Cell->Borrowed = bytes;
            Borrowed = true;
            return;
        }
        Cell->Borrowed = nullptr;
        Cell->Offset = Arena->size();
        Arena->append(bytes, size);
    }

    void Null() { Cell->Kind = TValue::Null; }
    void Integer(std::int64_t value) {
        Cell->Kind = TValue::Integer;
        Cell->Int = value;
    }
    void Boolean(bool value) { Integer(value ? 1 : 0); }
    void Float(double value) {
        // SQLite has no NaN: it would read back as NULL anyway.
        if (std::isnan(value)) {
            ++*Nans;
            return Null();
        }
        Cell->Kind = TValue::Real;
        Cell->Float = value;
    }
    void Decimal(std::string_view digits) { Keep(TValue::Text, digits.data(), digits.size()); }
    void Date(std::int32_t day) {
        char text[10];
        Keep(TValue::Text, text, static_cast<std::size_t>(WriteCsvDate(text, day) - text));
    }
    void Time(std::int32_t ms) {
        char text[12];
        Keep(TValue::Text, text, static_cast<std::size_t>(WriteCsvTime(text, ms) - text));
    }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        char text[23]; // "9999-12-31 23:59:59.999"
        char* end = WriteCsvDate(text, day);
        *end++ = ' ';
        end = WriteCsvTime(end, ms);
        Keep(TValue::Text, text, static_cast<std::size_t>(end - text));
    }
    void Text(std::string_view text) { Keep(TValue::Text, text.data(), text.size()); }
    void Bytes(std::string_view bytes, TFieldType) { Keep(TValue::Blob, bytes.data(), bytes.size()); }
};

// A text's or BLOB's bytes.
const char* BytesOf(const TValue& v, const char* arena) { return v.Borrowed ? v.Borrowed : arena + v.Offset; }

int Bind(sqlite3_stmt* statement, int index, const TValue& v, const char* arena) {
    const char* bytes = v.Kind == TValue::Text || v.Kind == TValue::Blob || v.Kind == TValue::Zeros
                            ? BytesOf(v, arena)
                            : nullptr;
    switch (v.Kind) {
    case TValue::Integer: return sqlite3_bind_int64(statement, index, v.Int);
    case TValue::Real: return sqlite3_bind_double(statement, index, v.Float);
    case TValue::Text: return sqlite3_bind_text64(statement, index, bytes, v.Size, SQLITE_STATIC, SQLITE_UTF8);
    case TValue::Blob:
        // A null pointer would bind NULL; an empty large object is an empty BLOB.
        if (v.Size == 0) return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob64(statement, index, bytes, v.Size, SQLITE_STATIC);
    case TValue::Zeros: {
        const int result = sqlite3_bind_zeroblob64(statement, index, v.Size);
        // A size beyond SQLite's limit is refused without a message on the
        // connection; the bytes themselves are refused the same way with one.
        if (result == SQLITE_TOOBIG) return sqlite3_bind_blob64(statement, index, bytes, v.Size, SQLITE_STATIC);
        return result;
    }
    default: return sqlite3_bind_null(statement, index);
    }
}

struct TColumn {
    const TField* Field = nullptr;
    TValueVisit<TCapture> Visit = nullptr;
    std::string Name; // as SQL has it
    bool Key = false;
    std::uint64_t Nans = 0;
};

} // namespace

void ApplySqliteEncoding(TOpenOptions& open) {
    open.TargetCharset = "UTF-8";
    open.LocaleOemCodePage = kFixedOemCodePage;
}

struct TSqliteSink::Impl {
    std::string FileName;
    TSqliteMode Mode;
    int PageSize = kDefaultPageSize;

    std::optional<TAtomicTarget> Target;
    TTextWriter Out; // attached to the temporary file while it exists
    sqlite3* Db = nullptr;
    bool Begun = false, Ended = false;

    TNames Names;                             // every name the run has made or met
    std::unordered_set<std::string> Existing; // Append: the names already there, folded
    TStatement TableRow, ColumnRow;

    // The current table.
    const TSinkTable* Table = nullptr;
    std::string Name, Source;
    std::vector<TColumn> Columns;
    TStatement Single, Batch; // INSERTs of one row and of BatchRows rows
    int BatchRows = 1;
    // The records not yet inserted: Pending rows of Columns.size() values
    // each, from record FirstPending (from 1); their texts and bytes in Arena.
    std::vector<TValue> Cells;
    std::string Arena;
    int Pending = 0;
    std::uint64_t FirstPending = 1;
    bool PrimaryKey = false;
    int RowidKey = -1;         // the key's one INTEGER column, which is SQLite's row id; else -1
    std::string KeyBreak;      // why the records broke the key; empty while they keep it
    std::uint64_t KeyBreakRecord = 0;
    std::uint64_t Records = 0;
    std::string LastName;

    std::string InTable() const { return "\"" + Name + "\" tablosu"; }
    // name, else the first of name_2, name_3 ... that neither the run nor the database has.
    std::string FreeName(const std::string& name) const {
        std::string candidate = name;
        for (int n = 2; Names.Taken(candidate) || Existing.count(Folded(candidate)); ++n)
            candidate = name + "_" + std::to_string(n);
        return candidate;
    }
    void Open();
    void MakeMetadata();
    std::string CreateStatement(const std::string& name, bool primaryKey) const;
    void BreakKey(const std::string& why, std::uint64_t record);
    void Insert(int first, int count);
    void InsertEach(int first, int count);
    void InsertLarge(int row);
    void WriteBlob(sqlite3_int64 rowid, std::size_t column, const TValue& value, std::uint64_t record);
    void Flush();
    void WriteMetadata();
    void Close() noexcept;
};

void TSqliteSink::Impl::Open() {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    std::string path = FileName;
    if (Mode == TSqliteMode::Memory) {
        path = ":memory:";
        flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    } else if (Mode == TSqliteMode::Create) {
        // SQLite opens the database by its name: a file without one will not do.
        Target.emplace(FileName, TTemporaryFile::Named);
        // A device or a FIFO cannot hold a database that is renamed into place.
        if (Target->InPlace()) throw Exception("SQLite: veritabanı sıradan bir dosya olmalı: " + FileName);
        // The temporary file, empty: SQLite takes it as a new database.
        Target->Open(Out);
        path = Target->TemporaryName();
    }
    const int result = sqlite3_open_v2(path.c_str(), &Db, flags, nullptr);
    if (result != SQLITE_OK) {
        // A handle comes back even when the open fails; it holds the reason.
        try {
            Fail(Db, result, "veritabanı açılamadı: " + FileName);
        } catch (...) {
            sqlite3_close(Db);
            Db = nullptr;
            throw;
        }
    }
    sqlite3_extended_result_codes(Db, 1);
    // Our own renames need no rewriting of other tables' views and triggers.
    Exec(Db, "PRAGMA legacy_alter_table = ON", "veritabanı hazırlanamadı");
    if (Mode == TSqliteMode::Append) {
        // The user's database keeps its journal: a failed run leaves it as it
        // was. Another program's write may hold it for a moment.
        sqlite3_busy_timeout(Db, kBusyMs);
        Exec(Db, "BEGIN IMMEDIATE", "veritabanına yazmaya başlanamadı: " + FileName);
        TStatement names = Prepare(Db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view', 'index')",
                                   "veritabanı okunamadı: " + FileName);
        int step;
        while ((step = sqlite3_step(names.get())) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 0));
            const std::string name = text ? text : "";
            Existing.insert(Folded(name));
        }
        if (step != SQLITE_DONE) Fail(Db, step, "veritabanı okunamadı: " + FileName);
    } else {
        // A new file is thrown away whole on any failure: no sync, and the
        // journal in memory, where it holds next to nothing (pages beyond the
        // file's size at the start, here every page, are never journaled) but
        // still lets a statement of many rows that breaks a key take them back.
        Exec(Db, "PRAGMA page_size = " + std::to_string(PageSize), "veritabanı hazırlanamadı");
        Exec(Db, "PRAGMA journal_mode = MEMORY", "veritabanı hazırlanamadı");
        Exec(Db, "PRAGMA synchronous = OFF", "veritabanı hazırlanamadı");
        Exec(Db, "PRAGMA locking_mode = EXCLUSIVE", "veritabanı hazırlanamadı");
        Exec(Db, "BEGIN", "veritabanına yazmaya başlanamadı");
    }
    Exec(Db, "PRAGMA cache_size = -" + std::to_string(kCacheKb), "veritabanı hazırlanamadı");
    MakeMetadata();
}

void TSqliteSink::Impl::MakeMetadata() {
    Exec(Db,
         std::string("CREATE TABLE IF NOT EXISTS ") + kSqliteTablesTable +
             " (table_name TEXT NOT NULL, source_path TEXT, records INTEGER, header_records INTEGER, level TEXT, "
             "code_page INTEGER, code_page_source TEXT, encrypted BOOLEAN, key_fields INTEGER, primary_key BOOLEAN)",
         std::string("tablo oluşturulamadı: ") + kSqliteTablesTable);
    Exec(Db,
         std::string("CREATE TABLE IF NOT EXISTS ") + kSqliteColumnsTable +
             " (table_name TEXT NOT NULL, column_name TEXT NOT NULL, position INTEGER, type TEXT, type_name TEXT, "
             "size INTEGER, precision INTEGER, scale INTEGER, in_key BOOLEAN, nan_nulls INTEGER)",
         std::string("tablo oluşturulamadı: ") + kSqliteColumnsTable);
    TableRow = Prepare(Db,
                       std::string("INSERT INTO ") + kSqliteTablesTable +
                           " (table_name, source_path, records, header_records, level, code_page, code_page_source, "
                           "encrypted, key_fields, primary_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       std::string("tabloya yazılamadı: ") + kSqliteTablesTable);
    ColumnRow = Prepare(Db,
                        std::string("INSERT INTO ") + kSqliteColumnsTable +
                            " (table_name, column_name, position, type, type_name, size, precision, scale, in_key, "
                            "nan_nulls) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        std::string("tabloya yazılamadı: ") + kSqliteColumnsTable);
    // Their names are taken whatever a table is called.
    Names.Take(kSqliteTablesTable);
    Names.Take(kSqliteColumnsTable);
}

std::string TSqliteSink::Impl::CreateStatement(const std::string& name, bool primaryKey) const {
    std::string sql = "CREATE TABLE " + Quoted(name) + " (";
    std::string key;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const TColumn& c = Columns[i];
        if (i > 0) sql += ", ";
        sql += Quoted(c.Name);
        if (const char* type = DeclaredType(c.Field->DataType()); *type) sql += std::string(" ") + type;
        if (c.Key) key += (key.empty() ? "" : ", ") + Quoted(c.Name);
    }
    if (primaryKey && !key.empty()) sql += ", PRIMARY KEY (" + key + ")";
    return sql + ")";
}

// The records broke the key: the table is made again without the
// constraint, with every row it holds so far, under its own name.
void TSqliteSink::Impl::BreakKey(const std::string& why, std::uint64_t record) {
    KeyBreak = why;
    KeyBreakRecord = record;
    PrimaryKey = false;
    RowidKey = -1;
    const std::string what = InTable() + " anahtarsız yeniden kurulamadı";
    const std::string copy = FreeName(Name + "_rebuild");
    Exec(Db, CreateStatement(copy, false), what);
    Exec(Db, "INSERT INTO " + Quoted(copy) + " SELECT * FROM " + Quoted(Name), what);
    Exec(Db, "DROP TABLE " + Quoted(Name), what);
    Exec(Db, "ALTER TABLE " + Quoted(copy) + " RENAME TO " + Quoted(Name), what);
    // SQLite prepares the INSERTs again for the new table, their values kept.
}

// Pending rows first ... first + count - 1 into the table.
void TSqliteSink::Impl::Insert(int first, int count) {
    if (count != BatchRows || BatchRows == 1) return InsertEach(first, count);
    sqlite3_stmt* batch = Batch.get();
    const std::size_t columns = Columns.size();
    const TValue* cell = &Cells[static_cast<std::size_t>(first) * columns];
    for (int i = 1, n = count * static_cast<int>(columns); i <= n; ++i, ++cell)
        if (const int result = Bind(batch, i, *cell, Arena.data()); result != SQLITE_OK)
            Fail(Db, result, InTable() + ", kayıt " + std::to_string(FirstPending + first + (i - 1) / columns));
    const int result = sqlite3_step(batch);
    sqlite3_reset(batch);
    if (result == SQLITE_DONE) return;
    // The statement took back all its rows: one by one, the one that breaks the key is found.
    if (result == SQLITE_CONSTRAINT_PRIMARYKEY && PrimaryKey) return InsertEach(first, count);
    Fail(Db, result,
         InTable() + ", kayıt " + std::to_string(FirstPending + first) + "-" +
             std::to_string(FirstPending + first + count - 1));
}

void TSqliteSink::Impl::InsertEach(int first, int count) {
    sqlite3_stmt* single = Single.get();
    const std::size_t columns = Columns.size();
    for (int row = first; row < first + count; ++row) {
        const std::uint64_t record = FirstPending + row;
        const TValue* cell = &Cells[static_cast<std::size_t>(row) * columns];
        for (std::size_t i = 0; i < columns; ++i)
            if (const int result = Bind(single, static_cast<int>(i + 1), cell[i], Arena.data()); result != SQLITE_OK)
                Fail(Db, result, InTable() + ", kayıt " + std::to_string(record));
        int result = sqlite3_step(single);
        sqlite3_reset(single);
        if (result == SQLITE_CONSTRAINT_PRIMARYKEY && PrimaryKey) {
            BreakKey("aynı anahtar ikinci kez", record);
            result = sqlite3_step(single);
            sqlite3_reset(single);
        }
        if (result != SQLITE_DONE) Fail(Db, result, InTable() + ", kayıt " + std::to_string(record));
    }
}

// Pending row row, which borrows large values, into the table alone. SQLite
// keeps a BLOB bound as zeros as a mere count only when no byte of the record
// follows it; else it writes the zeros out whole, a copy more than the bytes
// bound in place. So from the row's first large BLOB among its last columns
// that hold nothing but BLOBs and NULLs, its BLOBs go in as zeros and then
// through incremental I/O. A key's BLOB stays bound: SQLite lets no indexed
// value change under it.
void TSqliteSink::Impl::InsertLarge(int row) {
    const std::size_t columns = Columns.size();
    TValue* cell = &Cells[static_cast<std::size_t>(row) * columns];
    auto blobOrNull = [&](std::size_t i) {
        return cell[i].Kind == TValue::Null || (cell[i].Kind == TValue::Blob && !Columns[i].Key);
    };
    std::size_t tail = columns;
    while (tail > 0 && blobOrNull(tail - 1)) --tail;
    while (tail < columns && !(cell[tail].Kind == TValue::Blob && cell[tail].Size > kStreamAbove)) ++tail;
    bool zeros = false;
    for (std::size_t i = tail; i < columns; ++i)
        if (cell[i].Kind == TValue::Blob && cell[i].Size > 0) {
            cell[i].Kind = TValue::Zeros;
            zeros = true;
        }
    InsertEach(row, 1);
    if (!zeros) return;
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(Db);
    for (std::size_t i = tail; i < columns; ++i)
        if (cell[i].Kind == TValue::Zeros) WriteBlob(rowid, i, cell[i], FirstPending + row);
}

// The bytes of a value bound as zeros, over them in the row just inserted.
void TSqliteSink::Impl::WriteBlob(sqlite3_int64 rowid, std::size_t column, const TValue& value,
                                  std::uint64_t record) {
    const std::string where = InTable() + ", kayıt " + std::to_string(record);
    sqlite3_blob* opened = nullptr;
    int result = sqlite3_blob_open(Db, "main", Name.c_str(), Columns[column].Name.c_str(), rowid, 1, &opened);
    std::unique_ptr<sqlite3_blob, TBlobClose> blob(opened);
    if (result != SQLITE_OK) Fail(Db, result, where);
    // Offsets fit an int: the row's size is within SQLite's limit.
    const char* bytes = BytesOf(value, Arena.data());
    for (std::size_t at = 0; at < value.Size; at += kBlobPiece) {
        const std::size_t piece = std::min(kBlobPiece, value.Size - at);
        result = sqlite3_blob_write(blob.get(), bytes + at, static_cast<int>(piece), static_cast<int>(at));
        if (result != SQLITE_OK) Fail(Db, result, where);
    }
    if ((result = sqlite3_blob_close(blob.release())) != SQLITE_OK) Fail(Db, result, where);
}

// Every pending row into the table.
void TSqliteSink::Impl::Flush() {
    Insert(0, Pending);
    FirstPending += static_cast<std::uint64_t>(Pending);
    Pending = 0;
    Arena.clear();
}

void TSqliteSink::Impl::WriteMetadata() {
    const TTableFacts* facts = Table->Data->Facts();
    sqlite3_stmt* row = TableRow.get();
    auto text = [](sqlite3_stmt* s, int i, std::string_view v) {
        sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    };
    auto step = [this](sqlite3_stmt* s, const char* table) {
        const int result = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (result != SQLITE_DONE) Fail(Db, result, std::string("tabloya yazılamadı: ") + table);
    };
    text(row, 1, Name);
    text(row, 2, Source);
    sqlite3_bind_int64(row, 3, static_cast<sqlite3_int64>(Records));
    if (facts) {
        sqlite3_bind_int64(row, 4, facts->HeaderRecords);
        text(row, 5, TableLevel(facts->VersionByte));
        sqlite3_bind_int(row, 6, facts->CodePage);
        text(row, 7, CodePageSourceName(facts->CodePageSource));
        sqlite3_bind_int(row, 8, facts->Encrypted);
        sqlite3_bind_int(row, 9, facts->PrimaryKeyFields);
    }
    sqlite3_bind_int(row, 10, PrimaryKey);
    step(row, kSqliteTablesTable);

    sqlite3_stmt* column = ColumnRow.get();
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const TColumn& c = Columns[i];
        const TFieldFacts& f = c.Field->Facts();
        text(column, 1, Name);
        text(column, 2, c.Name);
        sqlite3_bind_int64(column, 3, static_cast<sqlite3_int64>(i + 1));
        if (f.Letter != 0) text(column, 4, std::string_view(&f.Letter, 1));
        if (!f.TypeName.empty()) text(column, 5, f.TypeName);
        if (f.Letter != 0) sqlite3_bind_int(column, 6, f.StoredSize);
        if (c.Field->DataType() == ftBCD) {
            sqlite3_bind_int(column, 7, f.Precision);
            sqlite3_bind_int(column, 8, f.Scale);
        }
        sqlite3_bind_int(column, 9, c.Key);
        if (c.Field->DataType() == ftFloat || c.Field->DataType() == ftCurrency)
            sqlite3_bind_int64(column, 10, static_cast<sqlite3_int64>(c.Nans));
        step(column, kSqliteColumnsTable);
    }
}

void TSqliteSink::Impl::Close() noexcept {
    Single.reset();
    Batch.reset();
    TableRow.reset();
    ColumnRow.reset();
    Table = nullptr;
    if (Db) {
        // Anything not committed is rolled back; a new file goes anyway.
        if (Mode == TSqliteMode::Append && !sqlite3_get_autocommit(Db))
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(Db);
        Db = nullptr;
    }
    if (Target) Target->Discard();
}

TSqliteSink::TSqliteSink(std::string fileName, TSqliteMode mode) : impl_(std::make_unique<Impl>()) {
    impl_->FileName = std::move(fileName);
    impl_->Mode = mode;
}

TSqliteSink::~TSqliteSink() {
    if (!impl_->Ended) Abort();
    impl_->Close();
}

void TSqliteSink::SetPageSize(int bytes) {
    if (bytes < 512 || bytes > 65536 || (bytes & (bytes - 1)) != 0)
        throw EInvalidOperation("SQLite page size must be a power of two from 512 to 65536: " + std::to_string(bytes));
    impl_->PageSize = bytes;
}

void TSqliteSink::BeginRun() {
    Impl& s = *impl_;
    if (s.Begun) throw EInvalidOperation("SQLite run begun twice");
    s.Begun = true;
    try {
        s.Open();
    } catch (...) {
        s.Close();
        throw;
    }
}

void TSqliteSink::BeginTable(const TSinkTable& table) {
    Impl& s = *impl_;
    if (!s.Db || s.Ended) throw EInvalidOperation("SQLite table begun outside a run");
    if (s.Table) throw EInvalidOperation("SQLite table begun before the last one ended");
    const TTableFacts* facts = table.Data->Facts();
    const int codePage = facts ? facts->CodePage : kFixedOemCodePage;

    std::string name = WithoutZeros(Utf8FileName(table.Name, codePage));
    // SQLite keeps these names for itself.
    if (Folded(name).rfind("sqlite_", 0) == 0) name.insert(0, "_");
    // The run names its tables as a new database would have them, then
    // refuses a name the database already holds: adding the same tables
    // twice fails, however they came to be named.
    name = s.Names.TakeFree(name);
    if (s.Existing.count(Folded(name)))
        throw Exception("SQLite: veritabanında \"" + name + "\" adı zaten var; " + table.SourcePath +
                        " eklenmedi: " + s.FileName);

    s.Table = &table;
    s.Name = name;
    s.LastName = name;
    s.Source = Utf8FileName(table.SourcePath, codePage);
    s.Records = 0;
    s.KeyBreak.clear();
    s.KeyBreakRecord = 0;
    s.RowidKey = -1;
    s.Columns.clear();
    TDataSet& data = *table.Data;
    TNames columnNames;
    s.Columns.reserve(static_cast<std::size_t>(data.FieldCount()));
    int keys = 0;
    for (int i = 0; i < data.FieldCount(); ++i) {
        const TField* field = data.Fields(i);
        TColumn& c = s.Columns.emplace_back();
        c.Field = field;
        c.Visit = ValueVisitor<TCapture>(field->DataType());
        // Unique already by the table's rule, unless a zero byte was replaced.
        c.Name = columnNames.TakeFree(WithoutZeros(field->FieldName()));
        c.Key = field->Facts().Key;
        keys += c.Key;
    }
    s.PrimaryKey = keys > 0;
    if (keys == 1)
        for (std::size_t i = 0; i < s.Columns.size(); ++i)
            if (s.Columns[i].Key && std::string_view(DeclaredType(s.Columns[i].Field->DataType())) == "INTEGER")
                s.RowidKey = static_cast<int>(i);

    if (s.Columns.empty()) throw Exception("SQLite: " + s.InTable() + " oluşturulamadı: tablonun hiç alanı yok");
    Exec(s.Db, s.CreateStatement(s.Name, s.PrimaryKey), s.InTable() + " oluşturulamadı");
    std::string row = "(";
    for (std::size_t i = 0; i < s.Columns.size(); ++i) row += i == 0 ? "?" : ", ?";
    row += ")";
    const std::string insert = "INSERT INTO " + Quoted(s.Name) + " VALUES ";
    const std::string what = s.InTable() + " için kayıt komutu hazırlanamadı";
    s.Single = Prepare(s.Db, insert + row, what);
    s.BatchRows = std::clamp(kBatchValues / static_cast<int>(s.Columns.size()), 1, kBatchRows);
    if (s.BatchRows > 1) {
        std::string rows = row;
        for (int i = 1; i < s.BatchRows; ++i) rows += ", " + row;
        s.Batch = Prepare(s.Db, insert + rows, what);
    }
    s.Cells.assign(static_cast<std::size_t>(s.BatchRows) * s.Columns.size(), TValue{});
    s.Arena.clear();
    s.Pending = 0;
    s.FirstPending = 1;
}

void TSqliteSink::Record() {
    Impl& s = *impl_;
    if (!s.Table) throw EInvalidOperation("SQLite record outside a table");
    const std::uint64_t record = s.FirstPending + static_cast<std::uint64_t>(s.Pending);
    // A blank row id would be given a number by SQLite.
    if (s.RowidKey >= 0 && s.Columns[static_cast<std::size_t>(s.RowidKey)].Field->IsNull()) {
        s.Flush();
        if (s.RowidKey >= 0) s.BreakKey("boş anahtar", record);
    }
    TCapture capture;
    capture.Arena = &s.Arena;
    capture.Cell = &s.Cells[static_cast<std::size_t>(s.Pending) * s.Columns.size()];
    for (TColumn& c : s.Columns) {
        capture.Nans = &c.Nans;
        c.Visit(*c.Field, capture);
        ++capture.Cell;
    }
    ++s.Pending;
    if (capture.Borrowed) {
        // Its large values are valid only until the table moves: in now.
        s.Insert(0, s.Pending - 1);
        s.InsertLarge(s.Pending - 1);
        s.FirstPending += static_cast<std::uint64_t>(s.Pending);
        s.Pending = 0;
        s.Arena.clear();
    } else if (s.Pending == s.BatchRows || s.Arena.size() >= kBatchBytes) {
        s.Flush();
    }
}

void TSqliteSink::EndTable(TTableNotes& notes) {
    Impl& s = *impl_;
    if (!s.Table) throw EInvalidOperation("SQLite table ended before it began");
    s.Flush();
    s.Records = s.FirstPending - 1;
    s.Single.reset();
    s.Batch.reset();
    const std::string& source = s.Table->SourcePath;
    if (!s.KeyBreak.empty()) {
        std::string columns;
        for (const TColumn& c : s.Columns)
            if (c.Key) columns += (columns.empty() ? "" : ", ") + Quoted(c.Name);
        const std::string index = s.FreeName(s.Name + "_key");
        s.Names.Take(index);
        Exec(s.Db, "CREATE INDEX " + Quoted(index) + " ON " + Quoted(s.Name) + " (" + columns + ")",
             s.InTable() + " için anahtar dizini oluşturulamadı");
        notes.Warnings.push_back("Uyarı: " + source + ": kayıtlar birincil anahtara uymuyor (" + s.KeyBreak +
                                 ", kayıt " + std::to_string(s.KeyBreakRecord) + "); " + s.InTable() +
                                 " birincil anahtarsız yazıldı, anahtar alanlarına \"" + index +
                                 "\" dizini kondu.");
    }
    std::uint64_t nans = 0;
    for (const TColumn& c : s.Columns) nans += c.Nans;
    if (nans != 0)
        notes.Warnings.push_back("Uyarı: " + source + ": SQLite'ın tutamadığı " + std::to_string(nans) +
                                 " NaN sayı değeri \"" + s.Name + "\" tablosuna NULL olarak yazıldı.");
    s.WriteMetadata();
    s.Table = nullptr;
}

void TSqliteSink::EndRun() {
    Impl& s = *impl_;
    if (!s.Db || s.Ended) throw EInvalidOperation("SQLite run ended outside a run");
    if (s.Table) throw EInvalidOperation("SQLite run ended inside a table");
    Exec(s.Db, "COMMIT", "veritabanı tamamlanamadı: " + s.FileName);
    s.TableRow.reset();
    s.ColumnRow.reset();
    if (s.Mode != TSqliteMode::Memory) {
        if (const int result = sqlite3_close(s.Db); result != SQLITE_OK)
            Fail(s.Db, result, "veritabanı kapatılamadı: " + s.FileName);
        s.Db = nullptr;
        if (s.Target) s.Target->Commit(s.Out);
    }
    s.Ended = true;
}

void TSqliteSink::Abort() noexcept {
    if (impl_->Ended) return;
    impl_->Close();
}

const std::string& TSqliteSink::TableName() const { return impl_->LastName; }

sqlite3* TSqliteSink::Database() const { return impl_->Mode == TSqliteMode::Memory ? impl_->Db : nullptr; }

} // namespace dorvek
