#include "TableParts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dorvek {

namespace {

// Parts in flight hold their values' text: a .MB larger than this is read
// record after record, each value written out in pieces.
constexpr std::uintmax_t kMaxPartedBlobFile = 64u << 20;

bool HasLargeBlobFile(const TTable& table, const std::string& path) {
    bool blobs = false;
    for (int i = 0; i < table.FieldCount(); ++i)
        blobs |= dynamic_cast<const TBlobField*>(table.Fields(i)) != nullptr;
    if (!blobs) return false;
    const std::string mb = FindBlobFile(path);
    std::error_code error;
    return !mb.empty() && std::filesystem::file_size(mb, error) > kMaxPartedBlobFile;
}

} // namespace

std::unique_ptr<TTableParts> TTableParts::Split(TTable& table, std::size_t maxPartBytes, std::size_t minParts) {
    const TParadoxReader* reader = table.Reader();
    if (!reader || table.path_.empty() || HasLargeBlobFile(table, table.path_)) return nullptr;
    std::vector<TParadoxReader::TChainBlock> chain;
    if (!reader->PlanChain(chain)) return nullptr;
    const std::size_t blockSize = static_cast<std::size_t>(std::max(1, reader->BlockSize()));
    const std::size_t byCount = (chain.size() + std::max<std::size_t>(1, minParts) - 1) / std::max<std::size_t>(1, minParts);
    const std::size_t perPart = std::max<std::size_t>(1, std::min(maxPartBytes / blockSize, byCount));
    if (chain.size() <= perPart) return nullptr;
    std::unique_ptr<TTableParts> parts(new TTableParts(table));
    std::uint64_t record = 1;
    std::uint32_t before = 0;
    for (std::size_t i = 0; i < chain.size(); i += perPart) {
        TPart part;
        part.Before = before;
        part.FirstRecord = record;
        for (std::size_t j = i; j < std::min(chain.size(), i + perPart); ++j) {
            part.Blocks.push_back(chain[j].Number);
            part.Records += chain[j].Records;
        }
        record += part.Records;
        before = part.Blocks.back();
        parts->parts_.push_back(std::move(part));
    }
    parts->records_ = record - 1;
    return parts;
}

std::unique_ptr<TTable> TTableParts::Open(std::size_t part) const { return OpenPart(part, nullptr); }

std::unique_ptr<TTable> TTableParts::Reopen(std::size_t part) const { return OpenPart(part, &taken_); }

std::unique_ptr<TTable> TTableParts::OpenPart(std::size_t part, const TBlobClaims* taken) const {
    auto opened = std::make_unique<TTable>();
    opened->OpenPart(table_, parts_[part], taken);
    return opened;
}

bool TTableParts::Accept(std::size_t, const TTable& opened) {
    const TBlobClaims* claims = opened.blobFile_ ? opened.blobFile_->Claims() : nullptr;
    if (!claims) return true;
    if (taken_.Meets(*claims)) return false;
    taken_.Add(*claims);
    return true;
}

void TTableParts::Finish(const TConversionCounts& partCounts) { table_.EndWalkInParts(records_, partCounts); }

} // namespace dorvek
