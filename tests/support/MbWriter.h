#pragma once
// Writes the .MB file that goes with a table of the test writer: a header
// block, blocks of one value and blocks of small values in slots, encrypted
// under the table's key word when asked. Store() gives the bytes of the record
// field that points at what it stored, for ParadoxWriter::AddRecord. Like the
// table writer it works from the file format alone.

#include "ParadoxWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek::test {

// Where a large-object value goes. Auto: the record when it fits its leader
// (memo, BLOB and formatted memo), a slot up to 2 KB, else a block of its own.
enum class BlobPlace { Auto, Leader, Slot, Single };

// The width bytes of a large-object field: the leader (cut or padded with
// zeros to width - 10), then location, length and modification number.
std::string BlobFieldBytes(int width, std::string_view leader, std::uint32_t location, std::uint32_t length,
                           std::uint16_t modification);

// An OLE ('O') or graphic ('G') value as stored: 01 00 00 02 / 01 00 00 01,
// the length of bytes, then bytes.
std::string TypedBlob(char type, std::string_view bytes);

class MbWriter {
public:
    MbWriter();

    // Encrypts the file under a table's key word (0: not encrypted).
    void SetKey(std::uint32_t key) { key_ = key; }

    // Stores a value of a field of type M, B, F, O or G and width bytes (leader
    // + 10) and returns that field's bytes. For O and G, bytes is what follows
    // the 8-byte header, which the writer adds; their leader copies bytes, as
    // Paradox writes it. Leader with O and G keeps the header in the record.
    Value Store(char type, int width, std::string_view bytes, BlobPlace place = BlobPlace::Auto,
                std::uint16_t modification = 1);

    // The pieces Store is made of. Each returns the location for the record.
    // A block of one value, appended at the end of the file.
    std::uint32_t AddSingle(std::string_view stored, std::uint16_t modification = 1);
    // A slot of the current block of small values (slots from 63 down, data
    // from just after the slot table up); a new block when it is full.
    std::uint32_t AddSlot(std::string_view stored, std::uint16_t modification = 1);
    // Later slots go into a new block.
    void CloseSlotBlock() { slotBlock_ = 0; }
    // A free block (type 4) at the end of the file; returns its offset.
    std::uint64_t AddFreeBlock();

    // The file as written (encrypted when a key is set); always whole 4 KB units.
    std::string Bytes() const;
    void Write(const std::string& path) const;

private:
    std::string file_;
    std::uint32_t key_ = 0;
    std::uint64_t slotBlock_ = 0; // 0: no block of small values open
    int nextSlot_ = 0;
    unsigned nextParagraph_ = 0;
};

} // namespace dorvek::test
