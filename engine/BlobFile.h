#pragma once
// The .MB file beside a table: the values of its memo, BLOB, formatted memo,
// OLE and graphic fields that do not fit in the record. A value is read by
// offset and only its own bytes are read, so a table with a .MB of gigabytes
// converts in flat memory. Every number taken from the file is checked first.

#include "ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

// The end of a large-object field in a record: a leader (the start of the
// value, or all of it) and ten bytes saying where the rest is.
struct TBlobPointer {
    static constexpr std::size_t kTailSize = 10;

    std::string_view leader;        // the field's first width - 10 bytes
    std::uint32_t location = 0;     // .MB block offset | slot index; 0: all in the leader
    std::uint32_t length = 0;       // bytes of the whole value; 0: blank
    std::uint16_t modification = 0; // as stored; nothing relies on it

    // Splits a record field of `width` bytes; EDatabaseError when width < 10.
    static TBlobPointer Decode(const unsigned char* field, std::size_t width);

    bool IsNull() const { return length == 0; }
    bool InLeader() const { return location == 0; }
    std::uint64_t BlockOffset() const { return location & 0xFFFFFF00u; }
    unsigned Index() const { return location & 0xFFu; }
};

// Index of a pointer to a block that holds one value alone; 0..63 pick a slot
// of a block shared by small values.
inline constexpr unsigned kSingleBlobIndex = 0xFF;
inline constexpr unsigned kSlotCount = 64;
inline constexpr std::uint64_t kMbUnit = 4096;

// The .MB blocks and slots that values read so far have taken: a bit for
// each 4 KB unit taken by a block of one value; a bit for each unit holding a
// slot taken, and then the slots taken of each unit. Made as needed.
struct TBlobClaims {
    std::vector<std::uint64_t> Whole, Shared, Slots;

    // Whether a value that later took one of later's blocks or slots would
    // have found it taken here (a walk that read these values first fails
    // there, or salvage passes the value by).
    bool Meets(const TBlobClaims& later) const;
    void Add(const TBlobClaims& other);
    void Clear();
};

// An open .MB file. Reads never change it; one read at a time. Each block
// of one value, and each slot of a block of small values, belongs to one
// value: a second value that claims it (or a block that overlaps one read
// before) is damage. So no file makes the values read add up to more than
// the file holds (but for the small slots of a shared block, 4 KB each).
class TBlobFile {
public:
    // mb: the stored bytes; fileName names the file in every message; key:
    // the table's key word (0 when the table is not password-protected; the
    // .MB of a protected table is encrypted with the same key).
    TBlobFile(std::unique_ptr<TByteSource> mb, std::string fileName, std::uint32_t key);

    const std::string& FileName() const { return fileName_; }
    std::uint64_t Size() const { return size_; }

    // The value a pointer with a location (not InLeader, not IsNull) stands
    // for, into out (its storage is reused). code is the field's type code
    // (paradox::FieldCode); for OLE and graphic values out gets the bytes
    // after their 8-byte header. Raises EDatabaseError naming this file and
    // what is wrong (offset, block, slot, lengths; a block that belongs to a
    // value read before).
    void Read(const TBlobPointer& pointer, std::uint8_t code, std::string& out);

    // The values read so far let go of their blocks: a new walk reads them again.
    void ForgetClaims();
    // What the values read so far took; taken as if values had read them too.
    const TBlobClaims& Claims() const { return claims_; }
    void TakeClaims(const TBlobClaims& claims) { claims_.Add(claims); }

private:
    [[noreturn]] void Fail(const std::string& what) const;
    std::string SizeNow() const;
    void ReadExactly(std::uint64_t offset, void* buffer, std::size_t length, const char* what) const;
    void ReadSingle(const TBlobPointer& pointer, std::uint64_t& dataOffset, std::uint64_t& units) const;
    void ReadSlot(const TBlobPointer& pointer, std::uint64_t& dataOffset) const;
    void CheckUnclaimed(const TBlobPointer& pointer, std::uint64_t units);
    void Claim(const TBlobPointer& pointer, std::uint64_t units);

    std::unique_ptr<TByteSource> source_;
    std::string fileName_;
    std::uint64_t size_ = 0;
    TBlobClaims claims_;
};

// The path of the .MB beside a table: the same folder and the table's base
// name with the extension .MB, the whole name in any letter case, the exact
// spelling first (Companions): the first of them that is a regular file (or
// a link to one), else the first that exists in any form (whose open then
// says what it is). Empty when there is none.
std::string FindBlobFile(const std::string& tablePath);

// The name a table's .MB would have (for the message when it is missing).
std::string ExpectedBlobFileName(const std::string& tablePath);

// A table's .MB, opened when a value first needs it and kept open; a table
// whose values all fit in their records never opens it. The table owns one
// and its large-object fields share it.
class TLazyBlobFile {
public:
    // Makes the source; nullptr when there is no .MB.
    using TOpener = std::function<std::unique_ptr<TByteSource>()>;

    // The .MB beside the table file at tablePath, found with FindBlobFile.
    TLazyBlobFile(const std::string& tablePath, std::uint32_t key);
    // Any source (tests, the fuzzer, a table read from memory). fileName names
    // the .MB in messages, also when the opener finds none.
    TLazyBlobFile(TOpener open, std::string fileName, std::uint32_t key);

    // The value of one record field (its width bytes: leader and pointer) of
    // type code, into out (its storage is reused); for OLE and graphic the
    // bytes after their 8-byte header. False, out empty, when it is blank.
    // Failures raise EDatabaseError saying what is wrong and, when the .MB
    // is involved, naming it; the caller adds the table, field and record.
    bool ReadValue(const unsigned char* field, std::size_t width, std::uint8_t code, std::string& out);
    bool ReadValue(const TBlobPointer& pointer, std::uint8_t code, std::string& out);

    // True once a value has opened the .MB.
    bool IsOpen() const { return file_ != nullptr; }
    // A new walk of the table: its values take their blocks anew (ForgetClaims).
    void NewWalk();
    // What the values read so far took; nullptr while the .MB is not open.
    const TBlobClaims* Claims() const;
    // Blocks and slots taken before the first value is read (by the values
    // of records before these, read elsewhere).
    void TakeClaims(const TBlobClaims& claims);

private:
    TBlobFile& File(const TBlobPointer& pointer);

    TOpener open_;
    std::string fileName_;
    std::uint32_t key_ = 0;
    std::string tablePath_; // without an opener: the table whose .MB is looked for
    std::unique_ptr<TBlobFile> file_;
    std::string openFailure_; // kept so that a missing .MB is looked for once
    TBlobClaims taken_;       // to take when the file opens
};

// OLE and graphic values start with 8 bytes: 01 00 00 02 (OLE) or 01 00 00 01
// (graphic) and the length of what follows.
inline constexpr std::size_t kTypedBlobHeader = 8;
bool HasTypedHeader(std::uint8_t code);

} // namespace dorvek
