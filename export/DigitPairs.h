#pragma once
// Decimal digits two at a time, for the value texts that are written most.

#include <cstdint>
#include <cstring>

namespace dorvek {

// "00" to "99": the pair of n begins at 2 * n.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly four digits of a value below 10000, leading zeros kept.
inline void FourDigits(std::uint32_t value, char* out) {
    std::memcpy(out, kDigitPairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (value % 100), 2);
}

// The digits of a value below 10000, without leading zeros; returns their end.
inline char* FewDigits(char* out, std::uint32_t value) {
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        std::memcpy(out, kDigitPairs + 2 * value, 2);
        return out + 2;
    }
    if (value < 1000) {
        *out = static_cast<char>('0' + value / 100);
        std::memcpy(out + 1, kDigitPairs + 2 * (value % 100), 2);
        return out + 3;
    }
    FourDigits(value, out);
    return out + 4;
}

// The digits of value, without leading zeros; returns their end. Groups of
// four, so that no digit waits for all the ones after it.
inline char* WriteDigits(char* out, std::uint32_t value) {
    if (value < 10000) return FewDigits(out, value);
    if (value < 100000000) {
        out = FewDigits(out, value / 10000);
        FourDigits(value % 10000, out);
        return out + 4;
    }
    out = FewDigits(out, value / 100000000);
    const std::uint32_t low = value % 100000000;
    FourDigits(low / 10000, out);
    FourDigits(low % 10000, out + 4);
    return out + 8;
}

// The digits of value, written backwards from end; returns where they begin.
template <typename Unsigned>
char* DigitsBefore(char* end, Unsigned value) {
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * pair, 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

} // namespace dorvek
