#pragma once
// Paradox table encryption: the byte tables, the 256-byte transform, the
// decryption of .DB blocks and .MB units and its inverse, the key word of a
// header and the password checksum that the key word is compared with.
// Pure functions over bytes; no file access, no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::crypto {

// Every transform works on units of this many bytes; block sizes are multiples of it.
inline constexpr std::size_t kUnitSize = 256;

using Unit = std::array<std::uint8_t, kUnitSize>;

// The three constant tables of the format. B and C are permutations of 0..255.
extern const Unit kTableA;
extern const Unit kTableB;
extern const Unit kTableC;

// One unit, out of place (the transform moves bytes around). `in` and `out`
// must not overlap. EncryptUnit undoes DecryptUnit for the same parameters.
void DecryptUnit(const std::uint8_t* in, std::uint8_t* out,
                 std::uint8_t p, std::uint8_t q, std::uint8_t r, std::uint8_t s);
void EncryptUnit(const std::uint8_t* in, std::uint8_t* out,
                 std::uint8_t p, std::uint8_t q, std::uint8_t r, std::uint8_t s);

// A whole .DB data block, in place. blockNumber counts from 1 as in the block
// links. The size must be a multiple of kUnitSize (std::invalid_argument
// otherwise: a caller's mistake, not the file's).
void DecryptDbBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNumber);
void EncryptDbBlock(std::span<std::uint8_t> block, std::uint32_t key, std::uint32_t blockNumber);

// Units of a .MB file, in place. The parameters do not depend on the position,
// so any run of whole units that starts at a multiple of kUnitSize in the file
// can be passed alone. Same size rule as for blocks.
void DecryptMbUnits(std::span<std::uint8_t> units, std::uint32_t key);
void EncryptMbUnits(std::span<std::uint8_t> units, std::uint32_t key);

// Header bytes this many long always hold the key word of any version.
inline constexpr std::size_t kKeyHeaderBytes = 0x60;

// The table's key word from the start of its .DB header; 0 means not
// encrypted. Levels 3.0/3.5 keep it at 0x25; later levels at 0x5C, where some
// tools leave 0 and write it at 0x25 instead (0xFF00FF00 there is a filler,
// not a key). `header` must hold at least kKeyHeaderBytes bytes, or the whole
// header when it is shorter (a 3.x header can be); a key beyond the bytes
// given counts as absent.
std::uint32_t TableKey(std::span<const std::uint8_t> header);

// The 32-bit checksum of a password, to compare with a table's key word.
// 0 for the empty password ("no password") and for one longer than 255 bytes,
// which the format cannot express; no other password gives 0, so 0 never
// matches an encrypted table.
std::uint32_t PasswordChecksum(std::string_view password);

// True when the password unlocks a table with this key word (all 32 bits).
bool PasswordMatches(std::string_view password, std::uint32_t key);

// Overwrites memory that held a password or its derivatives in a way the
// compiler does not drop as a dead store.
void Wipe(void* data, std::size_t size);
// Each password of the list wiped, and the list emptied.
void WipeAll(std::vector<std::string>& passwords);

} // namespace dorvek::crypto
