#pragma once
// What a salvage walk of a damaged table lost, as data: the blocks it passed
// by, the records cut off by the end of the file, where the block chain broke,
// the values that could not be read. Callers say it in their own words.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvek {

enum class TLossKind {
    InvalidOffset,   // Block's last-record offset (Offset) is invalid: its records are skipped
    BlockCutOff,     // Block's header lies beyond the end of the file: its records are lost
    RecordsCutOff,   // the last Count records that Block holds run past the end of the file
    LinkOutOfRange,  // Block's link names Link, a block the file does not hold (it holds Expected
                     // blocks); Block 0, Link 0: the header counts records but names no first block
    LinkLoop,        // Block's link names Link, a block read before
    ChainEnded,      // the chain ended at Block after Count blocks, fewer than the header's
                     // used-block count (Expected)
    ValueUnreadable, // the value of field Field in record Record could not be read: it reads as blank
    HeaderZeroed,    // the Count blocks from Block on have headers of zero bytes alone: their records are skipped
    BackLink,        // Block, reached by the link of block Expected (0: the header's), links back to Link:
                     // the chain breaks there, and Block is judged again in file order
    StrayBlock,      // Block, read in file order, links back to Link, which names no block of a chain
                     // (itself, one the file does not hold, or none while it is not the first): skipped
};

struct TSalvageLoss {
    TLossKind Kind = TLossKind::InvalidOffset;
    // The block at fault: the one skipped or cut, or the one whose link broke
    // the chain (0: the header's link to the first block).
    std::uint32_t Block = 0;
    std::uint32_t Link = 0;
    std::uint64_t Count = 0;
    std::uint32_t Expected = 0;
    int Offset = 0;
    // Record in the order the walk delivered them, from 1.
    std::uint64_t Record = 0;
    std::string Field;
    // What is wrong, in the engine's words ("block 3 has an invalid last record offset 3 ...").
    std::string What;
    // The walk went on from here with the blocks not yet read, in physical order.
    bool BreaksChain = false;

    // No record of the block (of the Count blocks, for HeaderZeroed) was taken.
    bool SkipsBlock() const {
        return Kind == TLossKind::InvalidOffset || Kind == TLossKind::BlockCutOff || Kind == TLossKind::HeaderZeroed ||
               Kind == TLossKind::StrayBlock;
    }
    // How many blocks the loss skips.
    std::uint64_t BlocksSkipped() const {
        if (!SkipsBlock()) return 0;
        return Kind == TLossKind::HeaderZeroed ? Count : 1;
    }
};

struct TSalvageReport {
    // In the order the walk met them.
    std::vector<TSalvageLoss> Losses;
    // Records the walk delivered, and the records the header counts (0x06).
    std::uint64_t RecordsRead = 0;
    std::uint64_t HeaderRecordCount = 0;

    std::uint32_t BlocksSkipped() const;
    // Some records came in physical order, not in table order.
    bool ChainBroken() const;
    // Something was lost, or the blocks hold another number of records than
    // the header counts.
    bool Damaged() const { return !Losses.empty() || RecordsRead != HeaderRecordCount; }

    // A value of the current record that could not be read; a field is
    // counted once per record, however often its value is asked for.
    void AddValueLoss(std::uint64_t record, const std::string& field, const std::string& what);
};

} // namespace dorvek
