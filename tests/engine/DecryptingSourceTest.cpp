#include "engine/crypto/DecryptingSource.h"

#include "engine/crypto/Crypto.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvek {
namespace {

using testing::ReadFixture;

std::string Encrypted(std::string plain, std::uint32_t key) {
    const std::size_t whole = plain.size() / crypto::kUnitSize * crypto::kUnitSize;
    crypto::EncryptMbUnits(std::span(reinterpret_cast<std::uint8_t*>(plain.data()), whole), key);
    return plain;
}

std::string ReadAll(const TByteSource& s, std::uint64_t offset, std::size_t length) {
    std::string out(length, '\0');
    out.resize(s.ReadAt(offset, out.data(), length));
    return out;
}

// A real .MB file (memo.mb: header block, a type-3 block with the 555-byte memo)
// encrypted under a key reads back byte for byte through the decrypting source.
TEST(DecryptingMbSource, ReadsAnEncryptedMbFileAsPlain) {
    const std::string plain = ReadFixture("memo.mb");
    ASSERT_EQ(plain.size() % 4096, 0u);
    const std::uint32_t key = 0x0A25E09A;
    TDecryptingMbSource source(std::make_unique<TMemorySource>(Encrypted(plain, key)), key);
    EXPECT_EQ(source.Size(), plain.size());
    EXPECT_EQ(ReadAll(source, 0, plain.size()), plain);
    // Reads at any offset and of any length, across unit and chunk borders.
    const std::pair<std::uint64_t, std::size_t> reads[] = {
        {0, 1}, {1, 3}, {255, 2}, {256, 256}, {300, 5000}, {4095, 1}, {4096 + 0x150, 555},
        {100, 64 * 256 + 7}, {plain.size() - 1, 1}, {plain.size() - 10, 100}, {plain.size(), 10}};
    for (const auto& [offset, length] : reads) {
        const std::string expected = offset < plain.size() ? plain.substr(offset, length) : "";
        EXPECT_EQ(ReadAll(source, offset, length), expected) << offset << "+" << length;
    }
    // The wrong key gives other bytes.
    TDecryptingMbSource wrong(std::make_unique<TMemorySource>(Encrypted(plain, key)), key + 1);
    EXPECT_NE(ReadAll(wrong, 0, 4096), plain.substr(0, 4096));
}

TEST(DecryptingMbSource, StopsBeforeAUnitCutShort) {
    std::string plain(1000, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7);
    const std::uint32_t key = 0x8848F16E;
    TDecryptingMbSource source(std::make_unique<TMemorySource>(Encrypted(plain, key)), key);
    EXPECT_EQ(ReadAll(source, 0, 1000), plain.substr(0, 768));
    EXPECT_EQ(ReadAll(source, 700, 100), plain.substr(700, 68));
    EXPECT_EQ(ReadAll(source, 800, 100), "");
    TDecryptingMbSource empty(std::make_unique<TMemorySource>(""), key);
    EXPECT_EQ(ReadAll(empty, 0, 10), "");
}

} // namespace
} // namespace dorvek
