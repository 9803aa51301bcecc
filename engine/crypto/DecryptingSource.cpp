#include "DecryptingSource.h"

#include "engine/crypto/Crypto.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dorvek {

namespace {

// Units read from the stored file in one go.
constexpr std::size_t kChunkUnits = 64;

} // namespace

TDecryptingMbSource::TDecryptingMbSource(std::unique_ptr<TByteSource> stored, std::uint32_t key)
    : stored_(std::move(stored)), key_(key) {}

std::size_t TDecryptingMbSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    constexpr std::uint64_t unit = crypto::kUnitSize;
    auto* out = static_cast<unsigned char*>(buffer);
    std::vector<std::uint8_t> chunk;
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = offset + done;
        const std::uint64_t first = at / unit * unit;
        const std::uint64_t end = at + (length - done);
        const std::uint64_t units = std::min<std::uint64_t>((end - first + unit - 1) / unit, kChunkUnits);
        chunk.resize(units * unit);
        const std::size_t got = stored_->ReadAt(first, chunk.data(), chunk.size());
        const std::size_t whole = got / unit * unit;
        if (whole <= at - first) break;
        crypto::DecryptMbUnits(std::span(chunk).first(whole), key_);
        const std::size_t n = std::min<std::uint64_t>(whole - (at - first), length - done);
        std::memcpy(out + done, chunk.data() + (at - first), n);
        done += n;
        if (whole < chunk.size()) break;
    }
    return done;
}

} // namespace dorvek
