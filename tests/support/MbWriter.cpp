/*
 * Builds the image of a .MB file in one string that grows by whole 4096-byte units. Store chooses
 * where a value goes, has it appended as a slot or a block, and returns the field bytes that point
 * to it, so values are stored before or while their records are made. One block of small values
 * stays open between calls, and other blocks may be appended behind it meanwhile. Encryption
 * touches only the copy that Bytes returns, so storing can go on afterwards.
 */
#include "MbWriter.h"

#include "engine/crypto/Crypto.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <stdexcept>

namespace dorvek::test {

namespace {

constexpr std::size_t kUnit = 4096;
// Type (1), units (2), length (4) and modification number (2).
constexpr std::size_t kSingleHeader = 9;
constexpr unsigned kSlots = 64;
// The slot table ends at byte 12 + 5 * 64 = 332, and the data starts at the next multiple of 16,
// byte 336. That leaves 256 - 21 = 235 paragraphs, or 3760 bytes, for values.
constexpr unsigned kFirstDataParagraph = (12 + 5 * kSlots + 15) / 16; // 21
constexpr unsigned kParagraphs = kUnit / 16;                          // 256
constexpr std::size_t kAutoSlotLimit = 2048;

void PutLe16(char* p, unsigned v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutLe32(char* p, std::uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

bool IsBlobType(char type) { return std::string_view("MBFOG").find(type) != std::string_view::npos; }
bool IsTyped(char type) { return type == 'O' || type == 'G'; }

// Blocks start at multiples of 4096, so the low byte of an offset is free for the index: slot 63
// of the block at 0x2000 gives 0x203F. AddSingle passes 0xFF, which no slot uses.
std::uint32_t Location(std::uint64_t offset, unsigned index) {
    if (offset > 0xFFFFFF00u) throw std::length_error(".MB file beyond 4 GB");
    return static_cast<std::uint32_t>(offset) | index;
}

} // namespace

std::string BlobFieldBytes(int width, std::string_view leader, std::uint32_t location, std::uint32_t length,
                           std::uint16_t modification) {
    if (width < 10) throw std::invalid_argument("a large-object field needs at least 10 bytes");
    std::string field(static_cast<std::size_t>(width), '\0');
    const std::size_t leaderSize = static_cast<std::size_t>(width) - 10;
    // A shorter value leaves the rest of the leader zero; a longer one is cut here, while length
    // still tells its full size.
    std::copy_n(leader.data(), std::min(leaderSize, leader.size()), field.data());
    PutLe32(field.data() + leaderSize, location);
    PutLe32(field.data() + leaderSize + 4, length);
    PutLe16(field.data() + leaderSize + 8, modification);
    return field;
}

std::string TypedBlob(char type, std::string_view bytes) {
    if (!IsTyped(type)) throw std::invalid_argument("only OLE and graphic values have a header");
    std::string stored(8, '\0');
    stored[0] = 1;
    stored[3] = type == 'O' ? 2 : 1;
    PutLe32(stored.data() + 4, static_cast<std::uint32_t>(bytes.size()));
    stored.append(bytes);
    return stored;
}

// The header block takes offset 0, so no value is ever stored there and slotBlock_ can use 0 for
// "none open".
MbWriter::MbWriter() : file_(kUnit, '\0') {
    // Header block: type 0, one unit, modification count.
    PutLe16(file_.data() + 1, 1);
    PutLe16(file_.data() + 3, 1);
}

std::uint32_t MbWriter::AddSingle(std::string_view stored, std::uint16_t modification) {
    const std::uint64_t offset = file_.size();
    // Rounds up with the header counted in: 4087 bytes fill one unit, 4088 need two. An empty
    // value still gets one.
    const std::size_t units = (kSingleHeader + stored.size() + kUnit - 1) / kUnit;
    if (units > 0xFFFF) throw std::length_error("value too large for one block");
    file_.resize(file_.size() + units * kUnit, '\0');
    // Taken after the resize, which may move the string's memory.
    char* block = file_.data() + offset;
    block[0] = 2;
    PutLe16(block + 1, static_cast<unsigned>(units));
    PutLe32(block + 3, static_cast<std::uint32_t>(stored.size()));
    PutLe16(block + 7, modification);
    std::copy(stored.begin(), stored.end(), block + kSingleHeader);
    return Location(offset, 0xFF);
}

std::uint32_t MbWriter::AddSlot(std::string_view stored, std::uint16_t modification) {
    if (stored.empty()) throw std::invalid_argument("an empty value has no slot");
    const unsigned paragraphs = static_cast<unsigned>((stored.size() + 15) / 16);
    if (paragraphs > kParagraphs - kFirstDataParagraph) throw std::invalid_argument("value too large for a slot");
    // A new block starts when none is open, when all 64 slots are used, or when the data would
    // pass the end. The old block's unused room stays unused.
    if (slotBlock_ == 0 || nextSlot_ < 0 || nextParagraph_ + paragraphs > kParagraphs) {
        slotBlock_ = file_.size();
        file_.resize(file_.size() + kUnit, '\0');
        file_[slotBlock_] = 3;
        PutLe16(file_.data() + slotBlock_ + 1, 1);
        nextSlot_ = kSlots - 1;
        nextParagraph_ = kFirstDataParagraph;
    }
    char* block = file_.data() + slotBlock_;
    const unsigned index = static_cast<unsigned>(nextSlot_--);
    char* slot = block + 12 + 5 * index;
    slot[0] = static_cast<char>(nextParagraph_);
    slot[1] = static_cast<char>(paragraphs);
    PutLe16(slot + 2, modification);
    // The bytes used in the last paragraph, 1 to 16: a value of 300 bytes takes 19 paragraphs, and
    // 300 - 18 * 16 = 12.
    slot[4] = static_cast<char>(stored.size() - (paragraphs - 1) * 16);
    std::copy(stored.begin(), stored.end(), block + nextParagraph_ * 16);
    nextParagraph_ += paragraphs;
    return Location(slotBlock_, index);
}

// The open slot block is left as it is, so later small values still go into it, ahead of this one.
std::uint64_t MbWriter::AddFreeBlock() {
    const std::uint64_t offset = file_.size();
    file_.resize(file_.size() + kUnit, '\0');
    file_[offset] = 4;
    PutLe16(file_.data() + offset + 1, 1);
    return offset;
}

Value MbWriter::Store(char type, int width, std::string_view bytes, BlobPlace place, std::uint16_t modification) {
    if (!IsBlobType(type)) throw std::invalid_argument(std::string("not a large-object type: ") + type);
    const std::string stored = IsTyped(type) ? TypedBlob(type, bytes) : std::string(bytes);
    const std::size_t leaderSize = static_cast<std::size_t>(width) - 10;
    if (place == BlobPlace::Auto) {
        // Typed values never go to the leader on their own. An empty memo always fits, so Auto
        // never hands AddSlot an empty value.
        if (!IsTyped(type) && stored.size() <= leaderSize)
            place = BlobPlace::Leader;
        else
            place = stored.size() <= kAutoSlotLimit ? BlobPlace::Slot : BlobPlace::Single;
    }
    const auto length = static_cast<std::uint32_t>(stored.size());
    switch (place) {
    case BlobPlace::Leader:
        if (stored.size() > leaderSize) throw std::invalid_argument("value longer than the leader");
        return Value::Raw(BlobFieldBytes(width, stored, 0, length, 0));
    case BlobPlace::Slot:
        // The leader copies bytes without the type header, but length counts the header: an OLE
        // value of 20 bytes is recorded as 28.
        return Value::Raw(BlobFieldBytes(width, bytes, AddSlot(stored, modification), length, modification));
    default:
        return Value::Raw(BlobFieldBytes(width, bytes, AddSingle(stored, modification), length, modification));
    }
}

std::string MbWriter::Bytes() const {
    std::string out = file_;
    // Works on the copy, so a second call does not encrypt twice.
    if (key_ != 0)
        crypto::EncryptMbUnits(std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()), key_);
    return out;
}

void MbWriter::Write(const std::string& path) const {
    const std::string bytes = Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace dorvek::test
