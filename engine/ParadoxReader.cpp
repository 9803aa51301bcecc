#include "ParadoxReader.h"

#include "CodePage.h"
#include "Exceptions.h"
#include "FieldTypes.h"
#include "ParadoxFormat.h"
#include "crypto/Crypto.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace dorvek {

using namespace paradox;

namespace {

constexpr std::size_t kFixedHeader = 0x58;
constexpr std::size_t kExtendedHeader = 0x78;
constexpr int kNameAreaOld = 79;
constexpr int kNameArea7 = 261;
constexpr std::size_t kBlockHeader = 6;

// Language drivers and the code page of their text (used when the header's
// code page word is 0 or unknown).
struct Driver {
    const char* name;
    int codePage;
};
constexpr Driver kDrivers[] = {
    {"turk", 857},       {"ANTURK", 1254},   {"DB857TR0", 857},  {"ascii", 437},     {"intl", 437},
    {"intl850", 850},    {"nordan", 865},    {"nordan40", 865},  {"swedfin", 437},   {"cyrr", 866},
    {"czech", 852},      {"polish", 852},    {"hun852dc", 852},  {"slovene", 852},   {"ANSIINTL", 1252},
    {"ANSII850", 1252},  {"DBWINUS0", 1252}, {"DBWINWE0", 1252}, {"ANSISPAN", 1252}, {"ancyrr", 1251},
    {"anczech", 1250},   {"anpolish", 1250}, {"angreek1", 1253}, {"BLROM800", kCodePageRoman8},
    {"china", 936},
};

// Paradox 3.x headers have only the sort-order byte; these bytes belong to
// DOS drivers with their own code page.
int CodePageOfSortOrder(int sortOrder) {
    switch (sortOrder) {
    case 0xC0: return 866;
    case 0x82:
    case 0xE6: return 865;
    case 0xC6: return 857;
    case 0x0D:
    case 0x8F:
    case 0xB1:
    case 0xFC: return 852;
    default: return 0;
    }
}

// A block's offset of its last record (0 or more) names a whole record that
// lies within the block.
bool LastOffsetFits(int lastOffset, int recordSize, int blockSize) {
    return lastOffset % recordSize == 0 &&
           kBlockHeader + static_cast<std::size_t>(lastOffset) + static_cast<std::size_t>(recordSize) <=
               static_cast<std::size_t>(blockSize);
}

} // namespace

TParadoxReader::TParadoxReader(std::unique_ptr<TByteSource> source, std::string fileName,
                               const TCodePageOptions& codePages, TDamage damage)
    : source_(std::move(source)), fileName_(std::move(fileName)), codePages_(codePages), damage_(damage) {
    fileSize_ = source_->Size();
    ReadHeader();
}

void TParadoxReader::Fail(const std::string& what) const {
    throw EDatabaseError("Table '" + fileName_ + "': " + what);
}

void TParadoxReader::FailDamage(std::uint32_t block, const std::string& what) const {
    throw EDamagedTable("Table '" + fileName_ + "': " + what, block, recordNumber_ + 1, what);
}

void TParadoxReader::ReadHeader() {
    if (fileSize_ < kFixedHeader)
        Fail("not a Paradox table (the file holds only " + std::to_string(fileSize_) + " bytes)");
    unsigned char fixed[kExtendedHeader] = {};
    source_->ReadAt(0, fixed, std::min<std::uint64_t>(sizeof fixed, fileSize_));

    recordSize_ = Le16(fixed + 0x00);
    headerSize_ = Le16(fixed + 0x02);
    fileType_ = fixed[0x04];
    const int maxTableSize = fixed[0x05];
    numRecords_ = Le32(fixed + 0x06);
    firstBlock_ = Le16(fixed + 0x0E);
    const int numFields = Le16(fixed + 0x21);
    primaryKeyFields_ = Le16(fixed + 0x23);
    sortOrder_ = fixed[0x29];
    version_ = fixed[0x39];

    if (fileType_ != 0 && fileType_ != 2) {
        if (fileType_ <= 8) Fail("an index file, not a table (file type " + std::to_string(fileType_) + ")");
        Fail("not a Paradox table (file type " + std::to_string(fileType_) + ")");
    }
    if (version_ < 3 || version_ > 12) Fail("unknown table level " + std::to_string(version_));
    if (maxTableSize < 1 || maxTableSize > 32) Fail("invalid block size (" + std::to_string(maxTableSize) + " KB)");
    blockSize_ = maxTableSize * 1024;

    const bool extended = version_ >= 5;
    const std::size_t fieldArray = extended ? kExtendedHeader : kFixedHeader;
    if (headerSize_ < static_cast<int>(fieldArray))
        Fail("invalid header size " + std::to_string(headerSize_));
    if (static_cast<std::uint64_t>(headerSize_) > fileSize_)
        Fail("the file is shorter (" + std::to_string(fileSize_) + " bytes) than its header (" +
             std::to_string(headerSize_) + " bytes)");
    if (numFields < 1) Fail("the table has no fields");
    if (recordSize_ < 1) Fail("invalid record size 0");
    if (recordSize_ + kBlockHeader > static_cast<std::size_t>(blockSize_))
        Fail("records of " + std::to_string(recordSize_) + " bytes do not fit in blocks of " +
             std::to_string(blockSize_) + " bytes");

    std::vector<unsigned char> header(static_cast<std::size_t>(headerSize_));
    if (source_->ReadAt(0, header.data(), header.size()) != header.size()) Fail("cannot read the header");

    keyWord_ = crypto::TableKey(header);
    if (extended) storedCodePage_ = Le16(&header[0x6A]);

    // Field descriptors, then a pointer, n name pointers and the table name.
    const std::size_t n = static_cast<std::size_t>(numFields);
    const std::size_t nameArea = version_ == 12 ? kNameArea7 : kNameAreaOld;
    const std::size_t namesStart = fieldArray + 2 * n + 4 + 4 * n + nameArea;
    if (namesStart >= header.size())
        Fail("the header (" + std::to_string(headerSize_) + " bytes) is too small for " + std::to_string(n) +
             " fields");
    fields_.resize(n);
    int offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        TParadoxField& f = fields_[i];
        f.code = header[fieldArray + 2 * i];
        f.size = header[fieldArray + 2 * i + 1];
        f.width = FieldWidth(f.code, f.size);
        f.offset = offset;
        offset += f.width;
    }
    ReadNames(header, namesStart);
    PickCodePage();

    for (std::size_t i = 0; i < n; ++i) {
        const TParadoxField& f = fields_[i];
        const std::string what = "field " + std::to_string(i + 1) + " (" +
                                 ConvertCodePage(f.name, codePage_, codePages_.LocaleAnsiCodePage) + ")";
        const TFieldTypeInfo* type = FindFieldType(f.code);
        if (!type) Fail(what + " has an unknown type " + Hex(f.code, 2));
        const std::string size = std::to_string(f.size);
        switch (type->SizeRule) {
        case TSizeRule::Fixed:
            if (f.size != type->FixedSize)
                Fail(what + " of type " + type->Letter + " has size " + size + ", not " +
                     std::to_string(type->FixedSize));
            break;
        case TSizeRule::Scale:
            if (f.size > kBcdMaxScale) Fail(what + " has a BCD scale of " + size + ", above 32");
            break;
        case TSizeRule::Bytes:
            if (f.size == 0) Fail(what + " has size 0");
            break;
        case TSizeRule::Blob:
            if (f.size < 10)
                Fail(what + " of type " + type->Letter + " has size " + size + ", below the 10 bytes of its pointer");
            break;
        case TSizeRule::Text: break;
        }
    }
    if (offset != recordSize_)
        Fail("the record size " + std::to_string(recordSize_) + " differs from the sum of the field sizes (" +
             std::to_string(offset) + ")");

    std::uint64_t data = fileSize_ - static_cast<std::uint64_t>(headerSize_);
    std::uint64_t blocks = (data + blockSize_ - 1) / blockSize_;
    blocksPresent_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, 0xFFFF));
    usedBlocks_ = Le16(fixed + 0x0A);
    // A salvage walk takes the blocks in file order instead.
    if (numRecords_ > 0 && firstBlock_ == 0 && damage_ != TDamage::Salvage)
        Fail("the header counts " + std::to_string(numRecords_) + " records but names no first data block");

    blockBuffer_.resize(static_cast<std::size_t>(blockSize_));
    lastRecord_.resize(static_cast<std::size_t>(recordSize_));
}

void TParadoxReader::ReadNames(const std::vector<unsigned char>& header, std::size_t start) {
    std::size_t pos = start;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const unsigned char* begin = header.data() + pos;
        const void* nul = std::memchr(begin, 0, header.size() - pos);
        if (!nul) Fail("the name of field " + std::to_string(i + 1) + " runs past the end of the header");
        std::size_t length = static_cast<const unsigned char*>(nul) - begin;
        if (length == 0) Fail("field " + std::to_string(i + 1) + " has an empty name");
        for (std::size_t k = 0; k < length; ++k)
            if (begin[k] < 0x20) Fail("the name of field " + std::to_string(i + 1) + " holds a control character");
        fields_[i].name.assign(reinterpret_cast<const char*>(begin), length);
        pos += length + 1;
        if (pos >= header.size() && i + 1 < fields_.size())
            Fail("the field names run past the end of the header");
    }
    if (version_ < 5) return;
    // Field numbers, then the language driver's name ending at realHeaderSize.
    const std::size_t realHeaderSize = Le16(&header[0x51]);
    if (realHeaderSize > header.size())
        Fail("the header's used size " + std::to_string(realHeaderSize) + " exceeds its size " +
             std::to_string(header.size()));
    std::size_t driver = pos + 2 * fields_.size();
    if (driver >= header.size()) return;
    const unsigned char* begin = header.data() + driver;
    const void* nul = std::memchr(begin, 0, header.size() - driver);
    if (!nul) return;
    std::size_t length = static_cast<const unsigned char*>(nul) - begin;
    if (driver + length + 1 != realHeaderSize) return;
    sortOrderName_.assign(reinterpret_cast<const char*>(begin), length);
}

void TParadoxReader::PickCodePage() {
    auto pick = [this](int codePage, TCodePageSource source) {
        codePage_ = codePage;
        codePageSource_ = source;
    };
    // Found from the text once the blocks can be read; until then what the table records.
    if (int cp = codePages_.SourceCodePage; cp != 0 && cp != kCodePageAuto) {
        if (!IsKnownCodePage(cp)) Fail("unknown code page " + std::to_string(cp) + " given for its text");
        return pick(cp, TCodePageSource::Option);
    }
    if (storedCodePage_ != 0 && IsKnownCodePage(storedCodePage_) && storedCodePage_ != kCodePageUtf8)
        return pick(storedCodePage_, TCodePageSource::Header);
    for (const Driver& d : kDrivers)
        if (!sortOrderName_.empty() && strcasecmp(d.name, sortOrderName_.c_str()) == 0)
            return pick(d.codePage, TCodePageSource::LanguageDriver);
    if (version_ < 5)
        if (int cp = CodePageOfSortOrder(sortOrder_)) return pick(cp, TCodePageSource::SortOrder);
    // DOS tables hold text in the code page the PC used.
    pick(codePages_.LocaleOemCodePage, TCodePageSource::Locale);
}

void TParadoxReader::UseCodePage(int codePage, TCodePageSource source) {
    if (!IsKnownCodePage(codePage)) Fail("unknown code page " + std::to_string(codePage) + " for its text");
    codePage_ = codePage;
    codePageSource_ = source;
}

// Damage the walk met: in salvage mode the loss is recorded and the walk goes
// on; otherwise the walk ends here.
void TParadoxReader::MeetDamage(TSalvageLoss loss) {
    if (damage_ != TDamage::Salvage) FailDamage(loss.Block, loss.What);
    salvage_.Losses.push_back(std::move(loss));
}

// From here on the blocks not yet read follow in file order.
void TParadoxReader::BreakChain(TSalvageLoss loss) {
    loss.BreaksChain = !physical_;
    MeetDamage(std::move(loss));
    physical_ = true;
}

// The block the walk reads after block from (0: the start), whose link names
// number; 0 when the walk is over. Marks the block read.
std::uint32_t TParadoxReader::Follow(std::uint32_t number, std::uint32_t from) {
    if (!only_.empty()) {
        // A part of a chain found sound: its blocks, whatever they link to.
        if (onlyNext_ == only_.size()) return 0;
        const std::uint32_t block = only_[onlyNext_++];
        visited_[block] = true;
        ++chainBlocks_;
        from_ = onlyNext_ == 1 ? onlyBefore_ : from;
        return block;
    }
    if (physical_) return NextPhysical();
    const std::string after = from ? " after block " + std::to_string(from) : " as its first block";
    TSalvageLoss loss;
    loss.Block = from;
    loss.Link = number;
    if (number == 0) {
        // Only a salvage walk gets here with records but no first block: the header is refused otherwise.
        if (from == 0 && numRecords_ > 0) {
            loss.Kind = TLossKind::LinkOutOfRange;
            loss.What = "the header counts " + std::to_string(numRecords_) + " records but names no first data block";
        } else if (damage_ == TDamage::Salvage && chainBlocks_ < usedBlocks_) {
            loss.Kind = TLossKind::ChainEnded;
            loss.Count = chainBlocks_;
            loss.Expected = usedBlocks_;
            loss.What = "the block chain ends after " + std::to_string(chainBlocks_) + " blocks, but the header counts " +
                        std::to_string(usedBlocks_) + " blocks in use";
        } else {
            return 0;
        }
    } else if (number > blocksPresent_) {
        loss.Kind = TLossKind::LinkOutOfRange;
        loss.Expected = blocksPresent_;
        loss.What = "the block chain names block " + std::to_string(number) + after + ", but the file holds " +
                    std::to_string(blocksPresent_) + " blocks";
    } else if (visited_[number]) {
        loss.Kind = TLossKind::LinkLoop;
        loss.What = "the block chain returns to block " + std::to_string(number) + after + " (a loop)";
    } else {
        visited_[number] = true;
        ++chainBlocks_;
        from_ = from;
        return number;
    }
    BreakChain(std::move(loss));
    return NextPhysical();
}

std::uint32_t TParadoxReader::NextPhysical() {
    while (physicalNext_ <= blocksPresent_) {
        const std::uint32_t number = physicalNext_++;
        if (!visited_[number]) {
            visited_[number] = true;
            return number;
        }
    }
    return 0;
}

// Reads a block and counts its records; count_ stays 0 for a block whose
// records cannot be taken.
void TParadoxReader::LoadBlock(std::uint32_t number) {
    block_ = number;
    nextBlock_ = 0;
    count_ = 0;
    index_ = 0;
    const std::uint64_t offset = static_cast<std::uint64_t>(headerSize_) + std::uint64_t(number - 1) * blockSize_;
    blockBytes_ = source_->ReadAt(offset, blockBuffer_.data(), blockBuffer_.size());
    // A cipher unit cut short by the end of the file cannot be decrypted.
    if (transform_) blockBytes_ -= blockBytes_ % 256;
    TSalvageLoss loss;
    loss.Block = number;
    if (blockBytes_ < kBlockHeader) {
        loss.Kind = TLossKind::BlockCutOff;
        loss.What = "block " + std::to_string(number) + " is cut off by the end of the file";
        // Its link is gone with its header.
        BreakChain(std::move(loss));
        return;
    }
    if (transform_) {
        std::fill(blockBuffer_.begin() + static_cast<std::ptrdiff_t>(blockBytes_), blockBuffer_.end(), 0);
        transform_(number, blockBuffer_.data(), blockBuffer_.size());
    }
    if (HeaderContradictsChain(number, blockBuffer_.data())) return;
    nextBlock_ = Le16(&blockBuffer_[0]);
    const int lastOffset = static_cast<std::int16_t>(Le16(&blockBuffer_[4]));
    if (lastOffset < 0) return;
    if (!LastOffsetFits(lastOffset, recordSize_, blockSize_)) {
        loss.Kind = TLossKind::InvalidOffset;
        loss.Offset = lastOffset;
        loss.What = "block " + std::to_string(number) + " has an invalid last record offset " +
                    std::to_string(lastOffset) + " (records of " + std::to_string(recordSize_) + " bytes)";
        // The walk goes on with the block's link if that is sound.
        MeetDamage(std::move(loss));
        return;
    }
    count_ = lastOffset / recordSize_ + 1;
    if (damage_ != TDamage::Salvage) return; // a record cut off fails when the walk reaches it
    const int present = static_cast<int>((blockBytes_ - kBlockHeader) / recordSize_);
    if (count_ > present) {
        loss.Kind = TLossKind::RecordsCutOff;
        loss.Count = static_cast<std::uint64_t>(count_ - present);
        loss.What = "records " + std::to_string(present + 1) + " to " + std::to_string(count_) + " of block " +
                    std::to_string(number) + " are cut off by the end of the file";
        MeetDamage(std::move(loss));
        count_ = present;
    }
}

// A header of zero bytes alone says the block is the whole chain, with one
// record: believed only when the table's header says so too.
bool TParadoxReader::SoleBlock(std::uint32_t number) const {
    return number == static_cast<std::uint32_t>(firstBlock_) && usedBlocks_ == 1 && numRecords_ == 1;
}

// Whether the header of block number (its first 6 bytes at head) says it is
// no block of the chain that reached it, or in file order of no chain at
// all; the damage is met, and the block gives no records.
bool TParadoxReader::HeaderContradictsChain(std::uint32_t number, const unsigned char* head) {
    const std::uint32_t back = Le16(head + 2);
    const bool zeroed = AllZero(head, kBlockHeader) && !SoleBlock(number);
    if (!zeroed && !physical_ && back == from_) return false;
    const std::string block = "block " + std::to_string(number);
    TSalvageLoss loss;
    loss.Block = number;
    loss.Link = back;
    if (zeroed) {
        // A run of them in file order (a tail of zeros) is one loss.
        if (!salvage_.Losses.empty()) {
            TSalvageLoss& last = salvage_.Losses.back();
            if (last.Kind == TLossKind::HeaderZeroed && last.Block + last.Count == number) {
                ++last.Count;
                last.What = "blocks " + std::to_string(last.Block) + " to " + std::to_string(number) +
                            " have headers of zero bytes alone";
                return true;
            }
        }
        loss.Kind = TLossKind::HeaderZeroed;
        loss.Count = 1;
        loss.What = block + " has a header of zero bytes alone";
        if (physical_)
            MeetDamage(std::move(loss));
        else
            BreakChain(std::move(loss));
        return true;
    }
    if (!physical_) {
        loss.Kind = TLossKind::BackLink;
        loss.Expected = from_;
        loss.What = block + " links back to block " + std::to_string(back) +
                    (from_ ? ", but the chain reaches it from block " + std::to_string(from_)
                           : ", but it is the chain's first block");
        // The link that led here is not to be trusted, nor the block's own:
        // in file order the block is judged again.
        visited_[number] = false;
        --chainBlocks_;
        BreakChain(std::move(loss));
        return true;
    }
    // A free block holds no records; its links are the free list's.
    if (static_cast<std::int16_t>(Le16(head + 4)) < 0) return false;
    if (back == 0) {
        // When the header names no first block the file holds, the first such block stands for it.
        if (head_ == 0) head_ = number;
        if (number == head_) return false;
        loss.What = block + " links back to no block, but it is not the table's first block";
    } else if (back == number) {
        loss.What = block + " links back to itself";
    } else if (back > blocksPresent_) {
        loss.What = block + " links back to block " + std::to_string(back) + ", but the file holds " +
                    std::to_string(blocksPresent_) + " blocks";
    } else {
        return false;
    }
    loss.Kind = TLossKind::StrayBlock;
    MeetDamage(std::move(loss));
    return true;
}

// Reads blocks from the one that the link of block from (0: the header's)
// names on, until one holds records.
bool TParadoxReader::EnterChain(std::uint32_t number, std::uint32_t from) {
    for (std::uint32_t block = Follow(number, from); block != 0; block = Follow(nextBlock_, block)) {
        LoadBlock(block);
        if (count_ > 0) {
            CheckRecordPresent(0);
            record_ = blockBuffer_.data() + kBlockHeader;
            salvage_.RecordsRead = ++recordNumber_;
            return true;
        }
    }
    return false;
}

void TParadoxReader::CheckRecordPresent(int index) const {
    std::size_t end = kBlockHeader + static_cast<std::size_t>(index + 1) * recordSize_;
    if (end > blockBytes_)
        FailDamage(block_, "record " + std::to_string(index + 1) + " of block " + std::to_string(block_) +
                               " is cut off by the end of the file");
}

// The walk of the chain from its block headers alone, each block read once,
// as far as a walk of the records would go without meeting damage: block is
// told each block's number and the records it holds within the file. True
// when the chain ended where a sound one ends, at a link of 0.
template <typename TBlock>
bool TParadoxReader::WalkHeaders(TBlock block) const {
    std::vector<bool> seen(blocksPresent_ + 1, false);
    unsigned char head[crypto::kUnitSize];
    std::uint32_t from = 0;
    for (std::uint32_t number = static_cast<std::uint32_t>(firstBlock_); number != 0;) {
        if (number > blocksPresent_ || seen[number]) return false;
        seen[number] = true;
        const std::uint64_t offset = static_cast<std::uint64_t>(headerSize_) + std::uint64_t(number - 1) * blockSize_;
        std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, fileSize_ - offset));
        if (transform_) {
            // The cipher works on whole units; the first holds the block's header.
            present -= present % crypto::kUnitSize;
            if (present < kBlockHeader) return false;
            if (source_->ReadAt(offset, head, sizeof head) != sizeof head) return false;
            transform_(number, head, sizeof head);
        } else if (present < kBlockHeader || source_->ReadAt(offset, head, kBlockHeader) != kBlockHeader) {
            return false;
        }
        if ((AllZero(head, kBlockHeader) && !SoleBlock(number)) || Le16(&head[2]) != from) return false;
        from = number;
        const int lastOffset = static_cast<std::int16_t>(Le16(&head[4]));
        if (lastOffset >= 0) {
            if (!LastOffsetFits(lastOffset, recordSize_, blockSize_)) return false;
            const std::size_t count = static_cast<std::size_t>(lastOffset / recordSize_) + 1;
            const std::size_t whole = (present - kBlockHeader) / static_cast<std::size_t>(recordSize_);
            block(number, static_cast<std::uint32_t>(std::min(count, whole)));
            if (whole < count) return false;
        } else {
            block(number, 0u);
        }
        number = Le16(&head[0]);
    }
    return true;
}

std::uint64_t TParadoxReader::CountChainRecords() const {
    std::uint64_t records = 0;
    WalkHeaders([&records](std::uint32_t, std::uint32_t count) { records += count; });
    return records;
}

bool TParadoxReader::PlanChain(std::vector<TChainBlock>& blocks) const {
    blocks.clear();
    if (damage_ == TDamage::Salvage) return false;
    std::uint64_t records = 0;
    const bool sound = WalkHeaders([&](std::uint32_t number, std::uint32_t count) {
        blocks.push_back({number, count});
        records += count;
    });
    return sound && records == numRecords_;
}

void TParadoxReader::WalkOnly(std::vector<std::uint32_t> blocks, std::uint32_t before, std::uint64_t firstRecord) {
    only_ = std::move(blocks);
    onlyBefore_ = before;
    onlyFirstRecord_ = firstRecord;
}

bool TParadoxReader::First() {
    visited_.assign(blocksPresent_ + 1, false);
    physical_ = false;
    physicalNext_ = 1;
    chainBlocks_ = 0;
    from_ = 0;
    head_ = firstBlock_ >= 1 && static_cast<std::uint32_t>(firstBlock_) <= blocksPresent_
                ? static_cast<std::uint32_t>(firstBlock_)
                : 0;
    walkEnded_ = false;
    salvage_ = TSalvageReport{};
    salvage_.HeaderRecordCount = numRecords_;
    onlyNext_ = 0;
    recordNumber_ = only_.empty() ? 0 : onlyFirstRecord_ - 1;
    block_ = 0;
    count_ = 0;
    index_ = 0;
    record_ = nullptr;
    return EnterChain(static_cast<std::uint32_t>(firstBlock_), 0);
}

bool TParadoxReader::Next() {
    if (!record_) return false;
    if (index_ + 1 < count_) {
        CheckRecordPresent(index_ + 1);
        ++index_;
        record_ = blockBuffer_.data() + kBlockHeader + static_cast<std::size_t>(index_) * recordSize_;
        salvage_.RecordsRead = ++recordNumber_;
        return true;
    }
    if (record_ != lastRecord_.data()) {
        std::memcpy(lastRecord_.data(), record_, lastRecord_.size());
        record_ = lastRecord_.data();
    }
    if (walkEnded_) return false;
    // Keep the last record current when the walk ends or fails here.
    walkEnded_ = true;
    const unsigned char* keep = record_;
    std::uint32_t keepBlock = block_;
    int keepIndex = index_, keepCount = count_;
    auto restore = [&] {
        record_ = keep;
        block_ = keepBlock;
        index_ = keepIndex;
        count_ = keepCount;
    };
    try {
        if (EnterChain(nextBlock_, block_)) {
            walkEnded_ = false;
            return true;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return false;
}

} // namespace dorvek
