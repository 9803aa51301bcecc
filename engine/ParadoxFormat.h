#pragma once
// Field type codes of Paradox tables and the decoding of stored values.
// Values in records are big-endian with the sign bit flipped; blanks are all zero.

#include "Fields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dorvek::paradox {

// The type codes of column descriptors; FieldTypes has what each one means.
enum FieldCode : std::uint8_t {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kNumber = 0x06,
    kLogical = 0x09,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFmtMemo = 0x0E,
    kOle = 0x0F,
    kGraphic = 0x10,
    kTime = 0x14,
    kTimestamp = 0x15,
    kAutoInc = 0x16,
    kBcd = 0x17,
    kBytes = 0x18,
};

inline constexpr int kBcdWidth = 17;
inline constexpr int kBcdMaxScale = 32;
inline constexpr int kBcdDigits = 32; // every BCD value holds 32 digits, the scale's among them
// Day numbers count from 0001-01-01 = 1; 1899-12-30 is the zero of TDateTime.
inline constexpr std::int32_t kDayOfDateTimeZero = 693594;
inline constexpr std::int32_t kLastDay = 3652059; // 9999-12-31
inline constexpr std::int32_t kMsPerDay = 86400000;

inline std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint64_t Be64(const unsigned char* p) { return std::uint64_t(Be32(p)) << 32 | Be32(p + 4); }
inline std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Le32(const unsigned char* p) {
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline bool AllZero(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}
inline bool Zero4(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v == 0;
}
inline bool Zero8(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v == 0;
}

inline std::int16_t DecodeShort(const unsigned char* p) { return static_cast<std::int16_t>(Be16(p) ^ 0x8000u); }
inline std::int32_t DecodeLong(const unsigned char* p) { return static_cast<std::int32_t>(Be32(p) ^ 0x80000000u); }

// N, $ and the container of @: positive values have bit 63 set, negative ones are inverted whole.
inline double DecodeNumber(const unsigned char* p) {
    std::uint64_t u = Be64(p);
    u = (u & 0x8000000000000000ull) ? (u & 0x7FFFFFFFFFFFFFFFull) : ~u;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

inline bool ValidDay(std::int32_t day) { return day >= 1 && day <= kLastDay; }

// A day and milliseconds of that day as TDateTime; before 1899-12-30 the whole
// part is negative and the fraction still counts forward from midnight.
inline TDateTime ToDateTime(std::int32_t day, double msOfDay) {
    double whole = static_cast<double>(day - kDayOfDateTimeZero);
    double fraction = msOfDay / kMsPerDay;
    return whole < 0 ? whole - fraction : whole + fraction;
}

// A stored timestamp (milliseconds from the start of day 0) split into day and
// milliseconds; false when the day is outside 0001-01-01 ... 9999-12-31.
bool SplitTimestamp(double ms, std::int32_t& day, double& msOfDay);

// BCD (17 bytes, scale 0 to 32) as decimal text rounded to 15 significant
// digits as Paradox shows it ("-1.23", "0.123"); false when blank.
bool DecodeBcd(const unsigned char* p, int scale, std::string& text);

// BCD as the exact decimal of its stored digits, never through a double: "-"
// when below zero, the integer digits without leading zeros (at least "0"),
// then "." and exactly scale digits (no "." when scale is 0): "-0.50",
// "4563.00". Digits from the first non-decimal nibble (0xA to 0xF) on read as
// 0, as in DecodeBcd: they are noise left by a value stored from a double. A
// value whose digits are all 0 has no "-". False when blank.
bool DecodeBcdExact(const unsigned char* p, int scale, std::string& text);

// Whether a file's first bytes are a Paradox table's, by the test the
// desktop's file type makes (dist/dorvek.xml): the file type at 0x04 is 0
// (keyed) or 2 (unkeyed), the block size at 0x05 is 1 to 32 KB and the table
// level at 0x39 is 3 to 12. Fewer than kTableHeaderLook bytes are no table.
inline constexpr std::size_t kTableHeaderLook = 0x3A;
bool LooksLikeTable(const unsigned char* bytes, std::size_t size);

// A TDateTime back into its day number and milliseconds of the day, the
// inverse of ToDateTime: exact to the millisecond for every day from
// 0001-01-01 to 9999-12-31. False outside those days or when not a number.
bool SplitDateTime(TDateTime value, std::int32_t& day, std::int32_t& msOfDay);

// A stored number as messages show it: "0x" and at least `digits` upper-case
// hexadecimal digits.
std::string Hex(std::uint32_t value, int digits);

} // namespace dorvek::paradox
