#include "BlobFile.h"

#include "Companions.h"
#include "Exceptions.h"
#include "ParadoxFormat.h"
#include "crypto/DecryptingSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>

namespace dorvek {

using namespace paradox;

namespace {

// A single-value block: type, size in 4 KB units, length, modification number, then the data.
constexpr std::size_t kSingleHeader = 9;
// A block of small values: 12 header bytes, then 64 slots of 5 bytes.
constexpr std::size_t kSlotTable = 12;
constexpr std::size_t kSlotSize = 5;
constexpr std::size_t kSlotsEnd = kSlotTable + kSlotSize * kSlotCount;
constexpr std::uint64_t kParagraph = 16;

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

const char* TypedName(std::uint8_t code) { return code == kOle ? "OLE" : "graphic"; }

// What is wrong with the 8-byte header of an OLE or graphic value of `length`
// bytes; empty when it is sound.
std::string TypedHeaderFault(std::uint8_t code, const unsigned char* h, std::uint32_t length) {
    const unsigned char kind = code == kOle ? 2 : 1;
    if (h[0] != 1 || h[1] != 0 || h[2] != 0 || h[3] != kind) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "starts with %02X %02X %02X %02X, not 01 00 00 %02X", h[0], h[1], h[2],
                      h[3], kind);
        return std::string("the ") + TypedName(code) + " value " + buf;
    }
    const std::uint32_t inner = Le32(h + 4);
    if (inner != length - kTypedBlobHeader)
        return std::string("the header of the ") + TypedName(code) + " value gives " + Bytes(inner) +
               ", but the record's " + Bytes(length) + " leave " + Bytes(length - kTypedBlobHeader) +
               " after it";
    return {};
}

// Bits first to end (not included) of a bitmap; bits past its end are clear.
bool AnyBit(const std::vector<std::uint64_t>& bits, std::uint64_t first, std::uint64_t end) {
    for (std::uint64_t i = first; i < end;) {
        const std::uint64_t word = i / 64;
        if (word >= bits.size()) return false;
        const unsigned bit = static_cast<unsigned>(i % 64);
        const std::uint64_t n = std::min<std::uint64_t>(64 - bit, end - i);
        const std::uint64_t mask = (n == 64 ? ~0ull : (1ull << n) - 1) << bit;
        if (bits[word] & mask) return true;
        i += n;
    }
    return false;
}

void SetBits(std::vector<std::uint64_t>& bits, std::uint64_t first, std::uint64_t end) {
    if (end > bits.size() * 64) bits.resize(static_cast<std::size_t>((end + 63) / 64), 0);
    for (std::uint64_t i = first; i < end;) {
        const unsigned bit = static_cast<unsigned>(i % 64);
        const std::uint64_t n = std::min<std::uint64_t>(64 - bit, end - i);
        bits[static_cast<std::size_t>(i / 64)] |= (n == 64 ? ~0ull : (1ull << n) - 1) << bit;
        i += n;
    }
}

std::string TooShortForHeader(std::uint8_t code, std::uint32_t length) {
    return std::string("the ") + TypedName(code) + " value of " + Bytes(length) + " is shorter than its " +
           std::to_string(kTypedBlobHeader) + "-byte header";
}

// Why the file at path, found as a table's .MB, cannot be read as one; empty
// for a regular file (or a link to one).
std::string NotARegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
            const std::string to = n >= 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
            return "it is a symbolic link to '" + to + "', which cannot be followed (" + std::strerror(error) + ")";
        }
        return std::strerror(error);
    }
    if (S_ISREG(st.st_mode)) return {};
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "no regular file";
    return std::string("it is ") + kind + ", not a regular file";
}

} // namespace

bool HasTypedHeader(std::uint8_t code) { return code == kOle || code == kGraphic; }

TBlobPointer TBlobPointer::Decode(const unsigned char* field, std::size_t width) {
    if (width < kTailSize)
        throw EDatabaseError("a large-object field of " + Bytes(width) + " has no room for its " +
                             std::to_string(kTailSize) + "-byte pointer");
    const unsigned char* tail = field + width - kTailSize;
    TBlobPointer p;
    p.leader = std::string_view(reinterpret_cast<const char*>(field), width - kTailSize);
    p.location = Le32(tail);
    p.length = Le32(tail + 4);
    p.modification = Le16(tail + 8);
    return p;
}

TBlobFile::TBlobFile(std::unique_ptr<TByteSource> mb, std::string fileName, std::uint32_t key)
    : fileName_(std::move(fileName)) {
    if (key != 0)
        source_ = std::make_unique<TDecryptingMbSource>(std::move(mb), key);
    else
        source_ = std::move(mb);
    size_ = source_->Size();
}

void TBlobFile::Fail(const std::string& what) const { throw EDatabaseError("BLOB file '" + fileName_ + "': " + what); }

// The checks go by the size at open: a file cut (or grown) since then says so.
std::string TBlobFile::SizeNow() const {
    const std::uint64_t now = source_->CurrentSize();
    return now == size_ ? Bytes(size_) : Bytes(now) + " now, " + Bytes(size_) + " when it was opened";
}

void TBlobFile::ReadExactly(std::uint64_t offset, void* buffer, std::size_t length, const char* what) const {
    if (source_->ReadAt(offset, buffer, length) != length)
        Fail(std::string(what) + " at offset " + std::to_string(offset) + " (" + Bytes(length) +
             ") is cut off by the end of the file (" + SizeNow() + ")");
}

void TBlobFile::Read(const TBlobPointer& p, std::uint8_t code, std::string& out) {
    out.clear();
    if (p.IsNull()) return;
    if (p.InLeader()) Fail("the value of " + Bytes(p.length) + " is kept in its record, not here");
    const std::uint64_t offset = p.BlockOffset();
    if (offset % kMbUnit != 0)
        Fail("the location " + Hex(p.location, 8) + " of a value of " + Bytes(p.length) +
             " is not on the 4 KB grid");
    if (offset >= size_)
        Fail("the block at offset " + std::to_string(offset) + " of a value of " + Bytes(p.length) +
             " lies past the end of the file (" + SizeNow() + ")");
    std::uint64_t data = 0, units = 0;
    if (p.Index() == kSingleBlobIndex)
        ReadSingle(p, data, units);
    else if (p.Index() < kSlotCount)
        ReadSlot(p, data);
    else
        Fail("the location " + Hex(p.location, 8) + " names slot " + std::to_string(p.Index()) +
             " of the block at offset " + std::to_string(offset) + "; slots go from 0 to " +
             std::to_string(kSlotCount - 1));
    CheckUnclaimed(p, units);

    std::uint32_t length = p.length;
    if (HasTypedHeader(code)) {
        if (length < kTypedBlobHeader) Fail(TooShortForHeader(code, length));
        unsigned char header[kTypedBlobHeader];
        ReadExactly(data, header, sizeof header, "the value's header");
        const std::string fault = TypedHeaderFault(code, header, length);
        if (!fault.empty()) Fail(fault + " (block at offset " + std::to_string(offset) + ")");
        data += kTypedBlobHeader;
        length -= kTypedBlobHeader;
    }
    out.resize(length);
    ReadExactly(data, out.data(), length, "the value");
    Claim(p, units);
}

// units: of the block of one value; 0 for a slot.
void TBlobFile::CheckUnclaimed(const TBlobPointer& p, std::uint64_t units) {
    const std::uint64_t unit = p.BlockOffset() / kMbUnit;
    const std::string where = "the block at offset " + std::to_string(p.BlockOffset());
    if (units == 0) {
        const unsigned slot = p.Index();
        if (AnyBit(claims_.Whole, unit, unit + 1))
            Fail("slot " + std::to_string(slot) + " of " + where + " lies in the block of a value read before");
        if (unit < claims_.Slots.size() && (claims_.Slots[static_cast<std::size_t>(unit)] >> slot & 1))
            Fail("slot " + std::to_string(slot) + " of " + where +
                 " holds a value read before; each value has a slot of its own");
        return;
    }
    const std::uint64_t end = std::min(unit + units, (size_ + kMbUnit - 1) / kMbUnit);
    if (AnyBit(claims_.Whole, unit, unit + 1))
        Fail(where + " lies in the block of a value read before; a block holds one value");
    if (AnyBit(claims_.Whole, unit, end) || AnyBit(claims_.Shared, unit, end))
        Fail(where + " (" + std::to_string(units) + (units == 1 ? " unit" : " units") +
             " of 4 KB) overlaps the block of a value read before");
}

void TBlobFile::Claim(const TBlobPointer& p, std::uint64_t units) {
    const std::uint64_t unit = p.BlockOffset() / kMbUnit;
    if (units == 0) {
        SetBits(claims_.Shared, unit, unit + 1);
        if (unit >= claims_.Slots.size()) claims_.Slots.resize(static_cast<std::size_t>(unit + 1), 0);
        claims_.Slots[static_cast<std::size_t>(unit)] |= 1ull << p.Index();
        return;
    }
    SetBits(claims_.Whole, unit, std::min(unit + units, (size_ + kMbUnit - 1) / kMbUnit));
}

void TBlobFile::ForgetClaims() { claims_.Clear(); }

namespace {

bool AnyCommon(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0, n = std::min(a.size(), b.size()); i < n; ++i)
        if (a[i] & b[i]) return true;
    return false;
}

void Or(std::vector<std::uint64_t>& into, const std::vector<std::uint64_t>& bits) {
    if (into.size() < bits.size()) into.resize(bits.size(), 0);
    for (std::size_t i = 0; i < bits.size(); ++i) into[i] |= bits[i];
}

} // namespace

// As CheckUnclaimed finds them: a block of one value over a unit taken by
// either kind, a slot in a unit of a block of one value, the same slot twice.
bool TBlobClaims::Meets(const TBlobClaims& later) const {
    return AnyCommon(later.Whole, Whole) || AnyCommon(later.Whole, Shared) || AnyCommon(later.Shared, Whole) ||
           AnyCommon(later.Slots, Slots);
}

void TBlobClaims::Add(const TBlobClaims& other) {
    Or(Whole, other.Whole);
    Or(Shared, other.Shared);
    Or(Slots, other.Slots);
}

void TBlobClaims::Clear() {
    Whole.clear();
    Shared.clear();
    Slots.clear();
}

void TBlobFile::ReadSingle(const TBlobPointer& p, std::uint64_t& data, std::uint64_t& unitCount) const {
    const std::uint64_t offset = p.BlockOffset();
    const std::string where = "the block at offset " + std::to_string(offset);
    unsigned char h[kSingleHeader];
    ReadExactly(offset, h, sizeof h, "the header of a block");
    if (h[0] != 2)
        Fail(where + " has type " + std::to_string(h[0]) + ", not 2 (a block of one value)");
    const std::uint64_t units = Le16(h + 1);
    const std::uint32_t stored = Le32(h + 3);
    if (stored != p.length)
        Fail(where + " holds a value of " + Bytes(stored) + ", but the record says " + Bytes(p.length));
    if (kSingleHeader + std::uint64_t(p.length) > units * kMbUnit)
        Fail("the value of " + Bytes(p.length) + " runs past the end of " + where + " (" + std::to_string(units) +
             (units == 1 ? " unit" : " units") + " of 4 KB)");
    data = offset + kSingleHeader;
    unitCount = units;
    if (data + p.length > size_)
        Fail("the value of " + Bytes(p.length) + " in " + where + " runs past the end of the file (" +
             SizeNow() + ")");
}

void TBlobFile::ReadSlot(const TBlobPointer& p, std::uint64_t& data) const {
    const std::uint64_t offset = p.BlockOffset();
    const unsigned index = p.Index();
    const std::string where = "the block at offset " + std::to_string(offset);
    const std::string slot = "slot " + std::to_string(index) + " of " + where;
    unsigned char head[kSlotsEnd];
    const std::size_t slotAt = kSlotTable + kSlotSize * index;
    ReadExactly(offset, head, slotAt + kSlotSize, "the slot table of a block");
    if (head[0] != 3)
        Fail(where + " has type " + std::to_string(head[0]) + ", not 3 (a block of small values)");
    const unsigned char* s = head + slotAt;
    const unsigned start = s[0], paragraphs = s[1], tail = s[4];
    if (tail == 0) Fail(slot + " is not in use");
    if (paragraphs == 0 || tail > kParagraph)
        Fail(slot + " is invalid (" + std::to_string(paragraphs) + " paragraphs, " + std::to_string(tail) +
             " bytes used in the last)");
    const std::uint64_t length = (paragraphs - 1) * kParagraph + tail;
    if (length != p.length)
        Fail(slot + " holds " + Bytes(length) + ", but the record says " + Bytes(p.length));
    const std::uint64_t at = start * kParagraph;
    if (at < kSlotsEnd)
        Fail("the data of " + slot + " at block offset " + std::to_string(at) + " overlaps the slot table");
    if (at + length > kMbUnit)
        Fail("the " + Bytes(length) + " of " + slot + " at block offset " + std::to_string(at) +
             " run past the end of the 4 KB block");
    data = offset + at;
    if (data + length > size_)
        Fail("the " + Bytes(length) + " of " + slot + " run past the end of the file (" + SizeNow() + ")");
}

std::string ExpectedBlobFileName(const std::string& tablePath) { return CompanionPath(tablePath, "MB"); }

std::string FindBlobFile(const std::string& tablePath) {
    const std::vector<std::string> found = FindCompanions(tablePath, "MB");
    for (const std::string& path : found)
        if (NotARegularFile(path).empty()) return path;
    return found.empty() ? std::string() : found.front();
}

TLazyBlobFile::TLazyBlobFile(const std::string& tablePath, std::uint32_t key)
    : fileName_(ExpectedBlobFileName(tablePath)), key_(key), tablePath_(tablePath) {}

TLazyBlobFile::TLazyBlobFile(TOpener open, std::string fileName, std::uint32_t key)
    : open_(std::move(open)), fileName_(std::move(fileName)), key_(key) {}

void TLazyBlobFile::NewWalk() {
    if (file_) {
        file_->ForgetClaims();
        file_->TakeClaims(taken_);
    }
}

const TBlobClaims* TLazyBlobFile::Claims() const { return file_ ? &file_->Claims() : nullptr; }

void TLazyBlobFile::TakeClaims(const TBlobClaims& claims) {
    taken_.Add(claims);
    if (file_) file_->TakeClaims(claims);
}

TBlobFile& TLazyBlobFile::File(const TBlobPointer& p) {
    if (file_) return *file_;
    if (openFailure_.empty()) {
        std::unique_ptr<TByteSource> source;
        if (open_) {
            source = open_();
        } else if (std::string path = FindBlobFile(tablePath_); !path.empty()) {
            fileName_ = path;
            try {
                if (const std::string why = NotARegularFile(path); !why.empty())
                    openFailure_ = "BLOB file '" + path + "' cannot be opened: " + why;
                else
                    source = std::make_unique<TFileSource>(path);
            } catch (const EFileSourceError& e) {
                // The file source speaks of a table; say which file it is.
                openFailure_ = "BLOB file '" + e.Path + "' cannot be opened: " + e.What;
            }
        }
        if (source) {
            file_ = std::make_unique<TBlobFile>(std::move(source), fileName_, key_);
            file_->TakeClaims(taken_);
            return *file_;
        }
        if (openFailure_.empty()) openFailure_ = "BLOB file '" + fileName_ + "' is missing";
    }
    throw EDatabaseError(openFailure_ + "; the value of " + Bytes(p.length) + " is kept there (location " +
                         Hex(p.location, 8) + ")");
}

bool TLazyBlobFile::ReadValue(const unsigned char* field, std::size_t width, std::uint8_t code, std::string& out) {
    return ReadValue(TBlobPointer::Decode(field, width), code, out);
}

bool TLazyBlobFile::ReadValue(const TBlobPointer& p, std::uint8_t code, std::string& out) {
    out.clear();
    if (p.IsNull()) return false;
    if (!p.InLeader()) {
        File(p).Read(p, code, out);
        return true;
    }
    if (p.length > p.leader.size())
        throw EDatabaseError("the value of " + Bytes(p.length) + " is said to be in the record, whose leader holds " +
                             Bytes(p.leader.size()));
    if (HasTypedHeader(code)) {
        if (p.length < kTypedBlobHeader) throw EDatabaseError(TooShortForHeader(code, p.length));
        const std::string fault =
            TypedHeaderFault(code, reinterpret_cast<const unsigned char*>(p.leader.data()), p.length);
        if (!fault.empty()) throw EDatabaseError(fault + " (kept in the record)");
        out.assign(p.leader.data() + kTypedBlobHeader, p.length - kTypedBlobHeader);
    } else {
        out.assign(p.leader.data(), p.length);
    }
    return true;
}

} // namespace dorvek
