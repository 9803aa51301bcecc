#include "ParadoxFormat.h"

#include <cmath>
#include <cstdio>

namespace dorvek::paradox {

bool SplitTimestamp(double ms, std::int32_t& day, double& msOfDay) {
    // Rounding the whole count to milliseconds first gives the same day and
    // remainder as splitting first and rounding the remainder.
    if (!(ms >= kMsPerDay && ms < (kLastDay + 1.0) * kMsPerDay)) return false;
    // Halves go up, as llround takes them for positive counts; below 2^52
    // the sum is exact, so the cut is the rounding.
    long long whole = static_cast<long long>(ms + 0.5);
    long long d = whole / kMsPerDay;
    if (d > kLastDay) return false;
    day = static_cast<std::int32_t>(d);
    msOfDay = static_cast<double>(whole - d * kMsPerDay);
    return true;
}

bool DecodeBcd(const unsigned char* p, int scale, std::string& text) {
    if (!(p[0] & 0x40)) return false;
    const bool negative = !(p[0] & 0x80);
    // digits[0] takes a carry out of the first digit when rounding.
    int digits[1 + 2 * 16];
    digits[0] = 0;
    bool garbage = false;
    for (int i = 0; i < 32; ++i) {
        int nibble = (p[1 + i / 2] >> (i % 2 ? 0 : 4)) & 0xF;
        if (negative) nibble = 15 - nibble;
        if (nibble > 9) garbage = true; // digits past a value from a double are noise
        digits[1 + i] = garbage ? 0 : nibble;
    }
    int first = 1;
    while (first <= 32 && digits[first] == 0) ++first;
    if (first + 15 <= 32) {
        if (digits[first + 15] >= 5) {
            int k = first + 14;
            while (++digits[k] == 10) digits[k--] = 0;
        }
        for (int k = first + 15; k <= 32; ++k) digits[k] = 0;
    }
    const int fractionStart = 33 - scale; // index of the first fraction digit
    int lead = 0;
    while (lead < fractionStart && digits[lead] == 0) ++lead;
    int last = 32;
    while (last >= fractionStart && digits[last] == 0) --last;
    char out[40];
    std::size_t n = 0;
    if (negative && (lead < fractionStart || last >= fractionStart)) out[n++] = '-';
    if (lead == fractionStart) out[n++] = '0';
    for (int k = lead; k < fractionStart; ++k) out[n++] = static_cast<char>('0' + digits[k]);
    if (last >= fractionStart) {
        out[n++] = '.';
        for (int k = fractionStart; k <= last; ++k) out[n++] = static_cast<char>('0' + digits[k]);
    }
    text.assign(out, n);
    return true;
}

bool DecodeBcdExact(const unsigned char* p, int scale, std::string& text) {
    if (!(p[0] & 0x40)) return false;
    if (scale < 0) scale = 0;
    if (scale > kBcdMaxScale) scale = kBcdMaxScale;
    const bool negative = !(p[0] & 0x80);
    char digits[32];
    bool garbage = false;
    bool nonZero = false;
    for (int i = 0; i < 32; ++i) {
        int nibble = (p[1 + i / 2] >> (i % 2 ? 0 : 4)) & 0xF;
        if (negative) nibble = 15 - nibble;
        if (nibble > 9) garbage = true;
        if (garbage) nibble = 0;
        nonZero |= nibble != 0;
        digits[i] = static_cast<char>('0' + nibble);
    }
    const int fractionStart = 32 - scale;
    int lead = 0;
    while (lead < fractionStart && digits[lead] == '0') ++lead;
    text.clear();
    if (negative && nonZero) text += '-';
    if (lead == fractionStart) text += '0';
    text.append(digits + lead, digits + fractionStart);
    if (scale > 0) {
        text += '.';
        text.append(digits + fractionStart, digits + 32);
    }
    return true;
}

bool SplitDateTime(TDateTime value, std::int32_t& day, std::int32_t& msOfDay) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    if (whole < 1.0 - kDayOfDateTimeZero || whole > double(kLastDay - kDayOfDateTimeZero)) return false;
    // The fraction counts forward from midnight on both sides of day 0.
    long long ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    long long d = static_cast<long long>(whole) + kDayOfDateTimeZero;
    if (ms >= kMsPerDay) { // rounds up to the next midnight
        ms -= kMsPerDay;
        ++d;
    }
    if (d < 1 || d > kLastDay) return false;
    day = static_cast<std::int32_t>(d);
    msOfDay = static_cast<std::int32_t>(ms);
    return true;
}

bool LooksLikeTable(const unsigned char* bytes, std::size_t size) {
    if (size < kTableHeaderLook) return false;
    const unsigned fileType = bytes[0x04], blockKb = bytes[0x05], level = bytes[0x39];
    return (fileType == 0 || fileType == 2) && blockKb >= 1 && blockKb <= 32 && level >= 3 && level <= 12;
}

std::string Hex(std::uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(value));
    return buf;
}

} // namespace dorvek::paradox

namespace dorvek {

// Beside ToDateTime, whose inverse it uses.
bool TField::AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const {
    return !IsNull() && paradox::SplitDateTime(AsDateTime(), day, msOfDay);
}

} // namespace dorvek
