#pragma once
// Writes Paradox tables for tests and benchmarks: any field types and record
// counts, in the 3.0 (level 3), 4.x (level 9) and 7.x (level 12) layouts, block by block so
// that tables of millions of records stream to disk. Its value encoding is its
// own, written from the file format, so that reading what it writes tests the
// engine against the format and not against itself.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dorvek::test {

// V3: no header extension, the key at 0x25, a header of the exact length of
// its names (which lets it hold the most fields), no code page word.
enum class Level { V3 = 3, V4 = 9, V5 = 11, V7 = 12 };

// One value of a record. Which constructor to use follows the field's type:
//   A, Y          text or bytes (as stored, in the table's code page)
//   D             Paradox day number (see ParadoxDay)
//   S, I, +       integer
//   N, $          double
//   T             milliseconds since midnight
//   @             double: milliseconds since the start of day 0
//   L             bool
//   #             decimal text, e.g. "-1.23"
//   M, B, F, O, G the text kept in the record's leader (no .MB file)
// A default-constructed Value (or Null()) is a blank; Raw() stores its bytes as they are.
class Value {
public:
    enum class Kind { Null, Integer, Float, Text, Boolean, Raw };
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : kind_(Kind::Integer), integer_(v) {}
    Value(long long v) : kind_(Kind::Integer), integer_(v) {}
    Value(double v) : kind_(Kind::Float), float_(v) {}
    Value(bool v) : kind_(Kind::Boolean), integer_(v) {}
    Value(const char* v) : kind_(Kind::Text), text_(v) {}
    Value(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
    static Value Null() { return Value(); }
    static Value Raw(std::string bytes) {
        Value v(std::move(bytes));
        v.kind_ = Kind::Raw;
        return v;
    }

    Kind kind() const { return kind_; }
    long long integer() const { return kind_ == Kind::Float ? static_cast<long long>(float_) : integer_; }
    double number() const { return kind_ == Kind::Integer ? static_cast<double>(integer_) : float_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    long long integer_ = 0;
    double float_ = 0;
    std::string text_;
};

// The Paradox day number of a date of the proleptic Gregorian calendar (0001-01-01 is 1).
std::int32_t ParadoxDay(int year, int month, int day);

// Encrypts one block before it is written: block number (from 1) and its bytes.
using BlockEncryptor = std::function<void(std::uint32_t blockNumber, unsigned char* bytes, std::size_t size)>;

class ParadoxWriter {
public:
    ParadoxWriter(std::string path, Level level, int blockSizeKb = 2, int codePage = 1252);
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    // size: the length of A, Y and BLOB fields (BLOBs: leader + 10), the scale
    // of #; ignored for the fixed-size types.
    void AddField(char type, int size, std::string name);
    void AddField(char type, std::string name) { AddField(type, 0, std::move(name)); }
    // The language driver: the header's sort-order byte and name.
    void SetSortOrder(std::uint8_t id, std::string name);
    // A key word for the header and the cipher of the blocks.
    void SetEncryption(std::uint32_t keyWord, BlockEncryptor encrypt);
    // Protects the table with a password as Paradox does: the key word is the
    // password's checksum and every block is encrypted under it.
    void SetPassword(const std::string& password);
    // Records per block; 0 (the default) fills blocks.
    void SetRecordsPerBlock(int count);
    // A keyed table whose key is its first count fields (file type 0, the key
    // field count at 0x23); 0, the default, is an unkeyed table. The writer
    // keeps the records in the order given and writes no .PX file: a test
    // that wants key order adds its records in that order.
    void SetPrimaryKeyFields(int count);

    void AddRecord(const std::vector<Value>& values);
    // Writes the last block and the header; the table is complete after this.
    void Finish();

    std::uint64_t RecordCount() const { return records_; }
    int RecordSize() const { return recordSize_; }

private:
    struct Field {
        char type;
        int size;
        int width;
        std::string name;
    };
    void Encode(const Field& f, const Value& v, unsigned char* out) const;
    void Create();
    void FlushBlock(bool last);
    std::vector<unsigned char> Header() const;
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);

    std::string path_;
    int version_;
    int blockSize_;
    int codePage_;
    int keyFields_ = 0;
    std::uint8_t sortOrder_ = 0;
    std::string sortOrderName_;
    std::uint32_t keyWord_ = 0;
    BlockEncryptor encrypt_;
    std::vector<Field> fields_;
    int recordSize_ = 0;
    int headerSize_ = 0;
    int perBlock_ = 0;
    int perBlockLimit_ = 0;
    std::FILE* file_ = nullptr;
    std::vector<unsigned char> block_;
    int inBlock_ = 0;
    std::uint32_t blocks_ = 0; // blocks written
    std::uint64_t records_ = 0;
    bool finished_ = false;
};

} // namespace dorvek::test
