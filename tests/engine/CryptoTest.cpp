#include "engine/crypto/Crypto.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvek::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
    const std::string file = dorvek::testing::ReadFixture(name);
    return Bytes(file.begin(), file.end());
}

// Bytes that differ from unit to unit and from position to position.
Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

void PutU32(Bytes& b, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CryptoTables, BAndCArePermutationsAndANotOne) {
    for (const Unit* table : {&kTableB, &kTableC}) {
        Unit sorted = *table;
        std::sort(sorted.begin(), sorted.end());
        for (unsigned i = 0; i < kUnitSize; ++i) ASSERT_EQ(sorted[i], i);
    }
    Unit a = kTableA;
    std::sort(a.begin(), a.end());
    EXPECT_NE(std::unique(a.begin(), a.end()), a.end());
    // Corners of each table, read off the format notes.
    EXPECT_EQ(kTableA[0x00], 0xB2);
    EXPECT_EQ(kTableA[0xFF], 0xFA);
    EXPECT_EQ(kTableB[0x00], 0x61);
    EXPECT_EQ(kTableB[0xFF], 0xD7);
    EXPECT_EQ(kTableC[0x00], 0xF9);
    EXPECT_EQ(kTableC[0xFF], 0x3F);
}

TEST(PasswordChecksum, KnownVectors) {
    struct Case {
        std::string password;
        std::uint32_t key;
    };
    const Case cases[] = {
        {"abc", 0x2F7A97D8},
        {"a", 0x35FFEEAB},
        {"rparadox", 0x8848F16E},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasswordChecksum(c.password), c.key) << c.password;
        EXPECT_TRUE(PasswordMatches(c.password, c.key)) << c.password;
    }
}

TEST(PasswordChecksum, EdgesAndNearMisses) {
    // Empty and over-long passwords have no key; 0 unlocks nothing.
    EXPECT_EQ(PasswordChecksum(""), 0u);
    EXPECT_EQ(PasswordChecksum(std::string(256, 'x')), 0u);
    EXPECT_FALSE(PasswordMatches("", 0));
    // The longest password the format allows still gets a key with a non-zero high word.
    EXPECT_GE(PasswordChecksum(std::string(255, 'x')), 0x10000u);
    // Case and every byte count; a prefix or an extension is another password.
    for (const char* wrong : {"Rparadox", "RPARADOX", "rparado", "rparadox ", "rparadoy"})
        EXPECT_FALSE(PasswordMatches(wrong, 0x8848F16E)) << wrong;
    // The checksum works on raw bytes, embedded zero bytes included.
    EXPECT_NE(PasswordChecksum(std::string("ab\0c", 4)), PasswordChecksum("abc"));
}

TEST(CryptoUnit, EncryptAndDecryptAreInverses) {
    const std::uint8_t params[][4] = {
        {0, 0, 0, 0}, {0x9A, 0xE0, 1, 1}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x12, 0x34, 0x56, 0x78}};
    for (const auto& pr : params) {
        const Bytes plain = Pattern(kUnitSize, pr[0] + pr[3]);
        Bytes enc(kUnitSize), dec(kUnitSize);
        EncryptUnit(plain.data(), enc.data(), pr[0], pr[1], pr[2], pr[3]);
        EXPECT_NE(enc, plain);
        DecryptUnit(enc.data(), dec.data(), pr[0], pr[1], pr[2], pr[3]);
        EXPECT_EQ(dec, plain);
        DecryptUnit(plain.data(), enc.data(), pr[0], pr[1], pr[2], pr[3]);
        EncryptUnit(enc.data(), dec.data(), pr[0], pr[1], pr[2], pr[3]);
        EXPECT_EQ(dec, plain);
    }
}

TEST(CryptoBlock, RoundTripsAndDependsOnKeyAndBlockNumber) {
    const std::uint32_t key = 0x8848F16E;
    const Bytes plain = Pattern(4096, 7);
    for (std::uint32_t n : {1u, 2u, 255u, 256u, 300u, 65535u}) {
        Bytes b = plain;
        EncryptDbBlock(b, key, n);
        EXPECT_NE(b, plain) << n;
        DecryptDbBlock(b, key, n);
        EXPECT_EQ(b, plain) << n;
    }

    auto encrypted = [&](std::uint32_t k, std::uint32_t n) {
        Bytes b = plain;
        EncryptDbBlock(b, k, n);
        return b;
    };
    // The block number counts modulo 256; the key's high word does not count.
    EXPECT_NE(encrypted(key, 1), encrypted(key, 2));
    EXPECT_EQ(encrypted(key, 1), encrypted(key, 257));
    EXPECT_EQ(encrypted(key, 3), encrypted(0x1234F16E, 3));
    EXPECT_NE(encrypted(key, 3), encrypted(0x8848F16F, 3));
    EXPECT_NE(encrypted(key, 3), encrypted(0x8848F06E, 3));
    // Each unit of a block has its own parameters: equal units encrypt differently.
    Bytes same(1024, 0x41);
    EncryptDbBlock(same, key, 1);
    EXPECT_FALSE(std::equal(same.begin(), same.begin() + 256, same.begin() + 256));
}

TEST(CryptoMb, RoundTripsAndUnitsStandAlone) {
    const std::uint32_t key = 0x0A25E09A;
    const Bytes plain = Pattern(4096 * 2, 11);
    Bytes whole = plain;
    EncryptMbUnits(whole, key);
    EXPECT_NE(whole, plain);
    // Equal units give equal ciphertext: the position takes no part.
    Bytes twoSame(512, 0x20);
    EncryptMbUnits(twoSame, key);
    EXPECT_TRUE(std::equal(twoSame.begin(), twoSame.begin() + 256, twoSame.begin() + 256));
    // Any unit decrypts alone.
    Bytes pieces = whole;
    for (std::size_t off = pieces.size(); off > 0; off -= kUnitSize)
        DecryptMbUnits(std::span(pieces).subspan(off - kUnitSize, kUnitSize), key);
    EXPECT_EQ(pieces, plain);
    DecryptMbUnits(whole, key);
    EXPECT_EQ(whole, plain);
    // .MB units use other parameters than block 1 of the .DB.
    Bytes asBlock = plain;
    EncryptDbBlock(asBlock, key, 1);
    Bytes asMb = plain;
    EncryptMbUnits(asMb, key);
    EXPECT_NE(asBlock, asMb);
}

TEST(CryptoBlock, PartialUnitsAreRefused) {
    Bytes b(300);
    EXPECT_THROW(DecryptDbBlock(b, 1, 1), std::invalid_argument);
    EXPECT_THROW(EncryptDbBlock(b, 1, 1), std::invalid_argument);
    EXPECT_THROW(DecryptMbUnits(b, 1), std::invalid_argument);
    EXPECT_THROW(EncryptMbUnits(b, 1), std::invalid_argument);
    Bytes empty;
    EXPECT_NO_THROW(DecryptDbBlock(empty, 1, 1));
}

TEST(TableKey, FoundWhereEachLevelKeepsIt) {
    const Bytes fixture = ReadFixture("encrypted.db");
    EXPECT_EQ(TableKey(fixture), 0x0A25E09Au);
    EXPECT_EQ(TableKey(std::span(fixture).first(kKeyHeaderBytes)), 0x0A25E09Au);
    EXPECT_EQ(TableKey(ReadFixture("date4.db")), 0u);
    EXPECT_EQ(TableKey(ReadFixture("date35.db")), 0u);
    EXPECT_EQ(TableKey(ReadFixture("STATES.DB")), 0u);

    struct Case {
        std::uint8_t version;
        std::uint32_t at25, at5C, key;
    };
    const Case cases[] = {
        {0x03, 0x11223344, 0, 0x11223344},           // 3.0: 0x25
        {0x04, 0x0A25E09A, 0x55555555, 0x0A25E09A},  // 3.5: 0x5C is not a key field
        {0x04, 0, 0, 0},
        {0x09, 0xFF00FF00, 0x0A25E09A, 0x0A25E09A},  // 4.x: 0x5C
        {0x0C, 0xFF00FF00, 0, 0},                    // the filler at 0x25 is no key
        {0x0B, 0x8848F16E, 0, 0x8848F16E},           // tools that write only 0x25
        {0x0B, 0x8848F16E, 0x8848F16E, 0x8848F16E},  // or both
        {0x0C, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes h(kKeyHeaderBytes, 0);
        h[0x39] = c.version;
        PutU32(h, 0x25, c.at25);
        PutU32(h, 0x5C, c.at5C);
        EXPECT_EQ(TableKey(h), c.key) << int(c.version) << " " << c.at25 << " " << c.at5C;
    }
    // Short headers: nothing is read past their end.
    Bytes h(kKeyHeaderBytes, 0);
    h[0x39] = 0x0B;
    PutU32(h, 0x5C, 0x0A25E09A);
    EXPECT_EQ(TableKey(std::span(h).first(0x5F)), 0u);
    EXPECT_EQ(TableKey(std::span(h).first(0x39)), 0u);
    EXPECT_EQ(TableKey({}), 0u);
}

// Block 1 of encrypted.db, decrypted with its stored key, worked out from the
// header: record size 0x22, fields "+" (4 bytes) and A30, four records, so the
// block header is next 0, prev 0, last record offset 3 * 34 = 0x66.
TEST(CryptoFixture, EncryptedDbBlockOneDecryptsToItsRecords) {
    const Bytes file = ReadFixture("encrypted.db");
    ASSERT_GE(file.size(), 0x60u);
    const std::size_t headerSize = file[0x02] | file[0x03] << 8;
    const std::size_t blockSize = file[0x05] * 1024u;
    ASSERT_EQ(headerSize, 0x800u);
    ASSERT_EQ(blockSize, 2048u);
    ASSERT_GE(file.size(), headerSize + blockSize);
    const std::uint32_t key = TableKey(file);
    ASSERT_EQ(key, 0x0A25E09Au);

    const Bytes stored(file.begin() + headerSize, file.begin() + headerSize + blockSize);
    Bytes block = stored;
    DecryptDbBlock(block, key, 1);

    Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x66, 0x00};
    const std::pair<std::uint8_t, std::string> records[] = {
        {1, "Value 1"}, {2, "Value 2"}, {3, "Value 3"}, {4, "Last one"}};
    for (const auto& [id, text] : records) {
        const Bytes number = {0x80, 0x00, 0x00, id};  // flipped big-endian
        expected.insert(expected.end(), number.begin(), number.end());
        Bytes alpha(30, 0);
        std::copy(text.begin(), text.end(), alpha.begin());
        expected.insert(expected.end(), alpha.begin(), alpha.end());
    }
    ASSERT_EQ(expected.size(), 6u + 4 * 34);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + expected.size()), expected);

    // The wrong block number does not give the records.
    Bytes wrong = stored;
    DecryptDbBlock(wrong, key, 2);
    EXPECT_NE(Bytes(wrong.begin(), wrong.begin() + 6), Bytes(expected.begin(), expected.begin() + 6));
    // Encrypting the decrypted block gives back the stored bytes.
    EncryptDbBlock(block, key, 1);
    EXPECT_EQ(block, stored);
}

} // namespace
} // namespace dorvek::crypto
