#pragma once
// The .MB file of a password-protected table as plain bytes: a byte source
// over the stored one that decrypts whole 256-byte units as they are read.

#include "engine/ByteSource.h"

#include <cstdint>
#include <memory>

namespace dorvek {

class TDecryptingMbSource : public TByteSource {
public:
    // key: the key word of the .DB table the .MB file belongs to.
    TDecryptingMbSource(std::unique_ptr<TByteSource> stored, std::uint32_t key);

    std::uint64_t Size() const override { return stored_->Size(); }
    std::uint64_t CurrentSize() const override { return stored_->CurrentSize(); }
    // A unit cut short by the end of the file cannot be decrypted (the cipher
    // moves bytes within the unit): reading stops before it, as at the end.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    std::unique_ptr<TByteSource> stored_;
    std::uint32_t key_;
};

} // namespace dorvek
