#pragma once
// Reads a Paradox data file (.DB, levels 3.0 to 7.x): the header, the field
// list, the table's code page and the records in table order, one block in
// memory at a time. Every number taken from the file is checked before use.

#include "ByteSource.h"
#include "OpenOptions.h"
#include "SalvageReport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvek {

struct TParadoxField {
    std::uint8_t code = 0; // paradox::FieldCode
    std::uint8_t size = 0; // the descriptor's size byte (the scale for BCD)
    int width = 0;         // bytes in the record
    int offset = 0;        // from the start of the record
    std::string name;      // as stored, in the table's code page
};

// Turns a block as stored into the block as written (decryption). Gets the
// block's number (from 1) and its bytes: all of them, or (to read its header
// alone) its first 256.
using TBlockTransform = std::function<void(std::uint32_t blockNumber, unsigned char* bytes, std::size_t size)>;

class TParadoxReader {
public:
    // Reads and checks the header. fileName names the table in every message.
    // codePages come filled in (WithLocaleDefaults): the reader does not look
    // at the environment.
    TParadoxReader(std::unique_ptr<TByteSource> source, std::string fileName, const TCodePageOptions& codePages,
                   TDamage damage = TDamage::Fail);

    const std::string& FileName() const { return fileName_; }
    int Version() const { return version_; } // header byte 0x39: 3 = 3.0 ... 12 = 7.x
    int FileType() const { return fileType_; }
    int HeaderSize() const { return headerSize_; }
    int BlockSize() const { return blockSize_; }
    int RecordSize() const { return recordSize_; }
    std::uint32_t HeaderRecordCount() const { return numRecords_; }
    // How many of the first fields make up the primary key (0: none), as the header says.
    int PrimaryKeyFields() const { return primaryKeyFields_; }
    int FirstBlock() const { return firstBlock_; }
    // The code page of names and text, as stored (0 when none) and as used.
    int StoredCodePage() const { return storedCodePage_; }
    int CodePage() const { return codePage_; }
    TCodePageSource CodePageSource() const { return codePageSource_; }
    int SortOrder() const { return sortOrder_; }
    const std::string& SortOrderName() const { return sortOrderName_; }
    // Non-zero when the table is password-protected.
    std::uint32_t KeyWord() const { return keyWord_; }
    const std::vector<TParadoxField>& Fields() const { return fields_; }

    void SetBlockTransform(TBlockTransform transform) { transform_ = std::move(transform); }
    // True once the blocks are decrypted as they are read.
    bool Decrypting() const { return static_cast<bool>(transform_); }
    // From now on names and text are in this known code page.
    void UseCodePage(int codePage, TCodePageSource source);

    TDamage Damage() const { return damage_; }

    // The walk in table order. First and Next return false when there is no
    // (further) record; the last record's bytes then stay readable. A damaged
    // block raises EDamagedTable naming the block. A block whose header
    // contradicts the chain is damage too: one whose back link does not name
    // the block the chain came from, or whose header is zero bytes alone
    // (unless the table header says it is the one block, with one record).
    // In salvage mode damage is passed by and recorded instead: a block whose
    // records cannot be counted, or whose header is zero bytes alone, is
    // skipped, records cut off by the end of the file are left out, and when
    // the chain breaks (or ends before the header's used-block count) the
    // walk goes on with every block not yet read, in physical order; there a
    // block with records must link back to a block the file holds, or to
    // none when it is the table's first. A block gives its records at most
    // once in one walk (one that breaks the chain by its back link is read
    // again in file order).
    bool First();
    bool Next();
    const unsigned char* Record() const { return record_; }
    std::uint32_t BlockNumber() const { return block_; }
    int RecordInBlock() const { return index_ + 1; }
    std::uint64_t RecordNumber() const { return recordNumber_; }
    // Blocks the file holds, counting a final block cut short.
    std::uint32_t BlocksPresent() const { return blocksPresent_; }
    // The header's count of blocks in use (0x0A).
    std::uint32_t UsedBlocks() const { return usedBlocks_; }
    // What the walk since First passed by (salvage mode); the table adds the
    // values it could not read.
    const TSalvageReport& SalvageReport() const { return salvage_; }
    TSalvageReport& SalvageReport() { return salvage_; }
    // The records the chain's blocks hold, from their 6-byte headers alone
    // (each block read once): the count to go by when the header's cannot be
    // right. It ends where the walk would find damage, with the records before it.
    std::uint64_t CountChainRecords() const;

    // One block of the chain as its header tells.
    struct TChainBlock {
        std::uint32_t Number;
        std::uint32_t Records;
    };
    // The chain's blocks in table order, from their headers alone (each read
    // once), when a walk would find them sound: every link to a block of the
    // file not read before, every back link and last-record offset right,
    // every record within the file, the records adding up to the header's
    // count. False (blocks then as far as they were sound) otherwise, and for
    // a salvage walk: a walk of the records then meets what it must.
    bool PlanChain(std::vector<TChainBlock>& blocks) const;
    // From the next First on, the walk reads these blocks of a chain that
    // PlanChain found sound, in this order, as the chain reaches the first of
    // them from block before (0: it is the first), and numbers their records
    // from firstRecord; their own links are not followed.
    void WalkOnly(std::vector<std::uint32_t> blocks, std::uint32_t before, std::uint64_t firstRecord);

private:
    template <typename TBlock>
    bool WalkHeaders(TBlock block) const;
    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] void FailDamage(std::uint32_t block, const std::string& what) const;
    void ReadHeader();
    void ReadNames(const std::vector<unsigned char>& header, std::size_t start);
    void PickCodePage();
    void MeetDamage(TSalvageLoss loss);
    void BreakChain(TSalvageLoss loss);
    std::uint32_t Follow(std::uint32_t number, std::uint32_t from);
    std::uint32_t NextPhysical();
    void LoadBlock(std::uint32_t number);
    bool HeaderContradictsChain(std::uint32_t number, const unsigned char* head);
    bool SoleBlock(std::uint32_t number) const;
    bool EnterChain(std::uint32_t number, std::uint32_t from);
    void CheckRecordPresent(int index) const;

    std::unique_ptr<TByteSource> source_;
    std::string fileName_;
    TCodePageOptions codePages_;
    TDamage damage_;
    std::uint64_t fileSize_ = 0;

    int version_ = 0;
    int fileType_ = 0;
    int headerSize_ = 0;
    int blockSize_ = 0;
    int recordSize_ = 0;
    std::uint32_t numRecords_ = 0;
    int primaryKeyFields_ = 0;
    int firstBlock_ = 0;
    int storedCodePage_ = 0;
    int codePage_ = 0;
    TCodePageSource codePageSource_ = TCodePageSource::Header;
    int sortOrder_ = 0;
    std::string sortOrderName_;
    std::uint32_t keyWord_ = 0;
    std::vector<TParadoxField> fields_;
    std::uint32_t blocksPresent_ = 0;
    std::uint32_t usedBlocks_ = 0;

    TBlockTransform transform_;
    std::vector<unsigned char> blockBuffer_;
    std::vector<unsigned char> lastRecord_;
    std::vector<bool> visited_;
    bool physical_ = false;          // the chain is broken: the blocks not yet read follow in file order
    std::uint32_t physicalNext_ = 1; // the next block to look at in file order
    std::uint32_t chainBlocks_ = 0;  // blocks read along the chain
    std::uint32_t from_ = 0;         // the block whose link led to the one read along the chain (0: the header)
    std::uint32_t head_ = 0;         // the table's first block; 0 while the header names none the file holds
    bool walkEnded_ = false;
    TSalvageReport salvage_;
    std::size_t blockBytes_ = 0; // bytes of the current block present in the file
    std::uint32_t block_ = 0;
    std::uint32_t nextBlock_ = 0;
    int count_ = 0;
    int index_ = 0;
    std::uint64_t recordNumber_ = 0;
    const unsigned char* record_ = nullptr;
    std::vector<std::uint32_t> only_; // WalkOnly's blocks; empty: the chain
    std::size_t onlyNext_ = 0;
    std::uint32_t onlyBefore_ = 0;
    std::uint64_t onlyFirstRecord_ = 1;
};

} // namespace dorvek
