#include "FloatText.h"

#include "DigitPairs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace dorvek {

namespace {

// Exactly fifteen digits of a value below 10^15, leading zeros kept: halves
// and quarters, so that no digit waits for all the ones after it.
void FifteenDigits(std::uint64_t value, char* out) {
    const auto high = static_cast<std::uint32_t>(value / 100000000); // 7 digits
    const auto low = static_cast<std::uint32_t>(value % 100000000);  // 8 digits
    out[0] = static_cast<char>('0' + high / 1000000);
    const std::uint32_t six = high % 1000000;
    std::memcpy(out + 1, kDigitPairs + 2 * (six / 10000), 2);
    FourDigits(six % 10000, out + 3);
    FourDigits(low / 10000, out + 7);
    FourDigits(low % 10000, out + 11);
}

constexpr unsigned __int128 Power10(int n) {
    unsigned __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

constexpr unsigned __int128 kExact[] = {
    Power10(0),  Power10(1),  Power10(2),  Power10(3),  Power10(4),  Power10(5),  Power10(6),  Power10(7),
    Power10(8),  Power10(9),  Power10(10), Power10(11), Power10(12), Power10(13), Power10(14), Power10(15),
    Power10(16), Power10(17), Power10(18), Power10(19), Power10(20), Power10(21), Power10(22)};

// A magnitude from 1e-4 to 1e15 is M / 2^s with M from 2^52 to below 2^53
// and s from 3 to 66, so that M x 10^20 still fits in 128 bits; E is a first
// guess (from the binary exponent, 1233 / 4096 for log10 2) at the E with
// magnitude = 0.d1d2... x 10^E, off by one at most. False outside.
struct TBinary {
    std::uint64_t M;
    int s;
    int E;
};

bool SplitMagnitude(double magnitude, TBinary& b) {
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) return false;
    static constexpr double kPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5, 1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    b.M = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int binary = static_cast<int>(bits >> 52) - 1023; // 2^binary <= magnitude < 2^(binary + 1)
    b.s = 52 - binary;
    b.E = ((binary * 1233) >> 12) + 1;
    if (magnitude >= kPowers[b.E + 4]) ++b.E;
    return true;
}

// The digits of the magnitude rounded first to 18 significant digits (ties
// to even) and then to 15 by the 16th digit, with E for magnitude =
// 0.d1d2... x 10^E, by exact integer arithmetic. False outside 1e-4 to 1e15.
bool ExactDigits(double magnitude, char digits[15], int& E) {
    TBinary b;
    if (!SplitMagnitude(magnitude, b)) return false;
    const std::uint64_t M = b.M;
    const int s = b.s;
    E = b.E;
    constexpr std::uint64_t kLow = 100000000000000000ull, kHigh = 1000000000000000000ull;
    for (int tries = 0; tries < 3; ++tries) {
        const unsigned __int128 x = M * kExact[18 - E];
        std::uint64_t n = static_cast<std::uint64_t>(x >> s);
        const unsigned __int128 rest = x & ((static_cast<unsigned __int128>(1) << s) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
        if (rest > half || (rest == half && (n & 1))) ++n;
        if (n >= kHigh) { ++E; continue; }
        if (n < kLow) { --E; continue; }
        // Then to 15 by the 16th digit alone.
        std::uint64_t q = n / 1000;
        if (n % 1000 >= 500 && ++q == 1000000000000000ull) {
            q = 100000000000000ull;
            ++E;
        }
        FifteenDigits(q, digits);
        return true;
    }
    return false;
}

// The shortest decimal that reads back as the magnitude and, of those, the
// closest: its digits without trailing zeros (count of them) and E for
// 0.d1d2... x 10^E. A decimal reads back when it lies within half a unit of
// the double's last place (2^-s), the ends too when M is even: a reader rounds
// halves to even. Found among the roundings of the exact value to 15, 16 and
// 17 digits: a decimal of at most 15 digits that reads back is the rounding
// to 15 (such decimals lie further apart than doubles do), of 16 digits the
// rounding to 16 is the closest, and the rounding to 17 always reads back.
// Returns 0 outside 1e-4 to 1e15 and for a power of two, whose lower
// neighbour is nearer than its upper one.
int ShortestDigits(double magnitude, std::uint64_t& digits, int& E) {
    TBinary b;
    if (!SplitMagnitude(magnitude, b) || b.M == std::uint64_t(1) << 52) return 0;
    const int s = b.s;
    E = b.E;
    for (int tries = 0; tries < 3; ++tries) {
        // x / 2^s is the magnitude x 10^(17 - E): 17 digits before the point
        // when E is right; the double's last place is 10^(17 - E) in units of x.
        const unsigned __int128 x = b.M * kExact[17 - E];
        const auto whole = static_cast<std::uint64_t>(x >> s);
        if (whole >= 100000000000000000ull) { ++E; continue; }
        if (whole < 10000000000000000ull) { --E; continue; }
        const unsigned __int128 one = static_cast<unsigned __int128>(1) << s;
        const unsigned __int128 rest = x & (one - 1);
        const unsigned __int128 unit = kExact[17 - E];
        for (int count = 15; count <= 17; ++count) {
            const std::uint64_t step = count == 15 ? 100 : count == 16 ? 10 : 1;
            std::uint64_t q = whole / step;
            const std::uint64_t below = whole % step; // what the rounding drops, with rest
            const unsigned __int128 dropped = below * one + rest, half = step * (one >> 1);
            const bool up = dropped > half || (dropped == half && (q & 1));
            q += up;
            // The distance of q x step from x / 2^s, in units of x.
            const unsigned __int128 distance = up ? (step - below) * one - rest : dropped;
            if (!(2 * distance < unit || (2 * distance == unit && !(b.M & 1)))) continue;
            if (q * step == 100000000000000000ull) { // rounded up to 10^E
                digits = 1;
                ++E;
                return 1;
            }
            int n = count;
            while (q % 10 == 0) {
                q /= 10;
                --n;
            }
            digits = q;
            return n;
        }
        return 0;
    }
    return 0;
}

// The same digits through the shortest text that reads back as the value, S,
// for every other magnitude. A normal double lies within 0.112 units of the
// 15th digit of S (half its spacing is below 1.12e-16 times the value), and
// rounding to 18 digits moves it by 0.0005 more. So when S has at most 15
// digits, or its digits after the 15th stand clear of the halfway mark
// (outside .38 to .62 of a unit), rounding the exact value first to 18 and
// then by the 16th digit gives what rounding S by its 16th digit gives. Only
// the rest, and subnormal values (fewer bits), need printf's exact 18 digits.
void CharsDigits(double magnitude, char digits[18], int& E) {
    char sci[40];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    (void)ec;
    const char* e = std::find(sci, end, 'e');
    int count = static_cast<int>(e - sci) - (e - sci > 1 ? 1 : 0);
    auto digitAt = [&](int i) { return i == 0 ? sci[0] : sci[i + 1]; };
    bool exact = magnitude < std::numeric_limits<double>::min();
    if (!exact && count > 15) {
        int tail = (digitAt(15) - '0') * 10 + (count > 16 ? digitAt(16) - '0' : 0);
        exact = tail >= 38 && tail <= 62;
    }
    if (exact) {
        auto [sciEnd, ec17] = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17);
        (void)ec17;
        end = sciEnd;
        e = std::find(sci, end, 'e');
        count = 18;
    }
    std::memset(digits, '0', 18);
    digits[0] = sci[0];
    if (count > 1) std::memcpy(digits + 1, sci + 2, static_cast<size_t>(std::min(count, 18) - 1));
    int exponent = 0;
    ++e;
    if (*e == '+') ++e;
    std::from_chars(e, end, exponent);
    E = exponent + 1;
}

// The text of the digits with a one-byte point: fixed notation for E from -3
// to 15, else scientific. Digits go in 16 bytes at a time, so out has room
// for 16 past the text (at most 31 bytes), and digits holds 32, '0' past the
// 15th. Returns the end; pointAt is where the point went, or nullptr.
char* PlaceDigits(char* t, bool negative, const char* digits, int k, int E, char point, char*& pointAt) {
    pointAt = nullptr;
    if (negative) *t++ = '-';
    if (E >= -3 && E <= 15) {
        if (E > 0) {
            // The zeros from the last digit up to the point are in digits too.
            std::memcpy(t, digits, 16);
            t += E;
            if (k > E) {
                pointAt = t;
                *t++ = point;
                std::memcpy(t, digits + E, 16);
                t += k - E;
            }
        } else {
            t[0] = '0';
            pointAt = t + 1;
            t[1] = point;
            std::memcpy(t + 2, "000", 3);
            t += 2 - E;
            std::memcpy(t, digits, 16);
            t += k;
        }
    } else {
        *t++ = digits[0];
        if (k > 1) {
            pointAt = t;
            *t++ = point;
            std::memcpy(t, digits + 1, 16);
            t += k - 1;
        }
        *t++ = 'E';
        t = std::to_chars(t, t + 8, E - 1).ptr;
    }
    return t;
}

} // namespace

char* WriteFloatText(char* out, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return std::copy_n("NAN", 3, out);
    if (std::isinf(value)) return std::copy_n("INF", 3, out);
    if (value == 0) {
        *out = '0';
        return out + 1;
    }
    const double magnitude = std::fabs(value);

    // The digits d1..d15 of the magnitude rounded to 18 significant digits
    // and then to 15 by the 16th digit alone, and E with magnitude =
    // 0.d1d2... x 10^E; k of them count.
    char digits[32];
    std::memset(digits, '0', sizeof digits);
    int E;
    if (!ExactDigits(magnitude, digits, E)) {
        CharsDigits(magnitude, digits, E);
        if (digits[15] >= '5') {
            int i = 14;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++E;
            }
        }
        std::memset(digits + 15, '0', sizeof digits - 15);
    }
    int k = 15;
    while (k > 1 && digits[k - 1] == '0') --k;

    const std::string& point = settings.DecimalSeparator;
    char* pointAt;
    if (point.size() == 1) return PlaceDigits(out, value < 0, digits, k, E, point[0], pointAt);
    // Another separator (the locale's always has one byte): the same text
    // with it, whole, in place of the point.
    char placed[kMaxFloatText];
    char* const end = PlaceDigits(placed, value < 0, digits, k, E, '.', pointAt);
    if (!pointAt) return std::copy(placed, end, out);
    out = std::copy(placed, pointAt, out);
    out = std::copy(point.begin(), point.end(), out);
    return std::copy(pointAt + 1, end, out);
}

char* WriteShortestFloat(char* out, double value) {
    std::uint64_t q;
    int E;
    const int n = std::isfinite(value) && value != 0 ? ShortestDigits(std::fabs(value), q, E) : 0;
    if (n == 0) return std::to_chars(out, out + kMaxShortestFloatText, value).ptr;
    // At most 17 digits: the first nine, then eight.
    char digits[20];
    char* const d = digits;
    char* end = q < 100000000 ? WriteDigits(digits, static_cast<std::uint32_t>(q))
                              : WriteDigits(digits, static_cast<std::uint32_t>(q / 100000000));
    if (q >= 100000000) {
        const auto low = static_cast<std::uint32_t>(q % 100000000);
        FourDigits(low / 10000, end);
        FourDigits(low % 10000, end + 4);
        end += 8;
    }
    char* t = out;
    if (value < 0) *t++ = '-';
    // Fixed notation unless the scientific one is shorter.
    const int exponent = E - 1;
    const int scientific = n + (n > 1) + 2 + (exponent <= -100 || exponent >= 100 ? 3 : 2);
    const int fixed = E >= n ? E : E > 0 ? n + 1 : 2 - E + n;
    if (fixed <= scientific) {
        if (E >= n) {
            t = std::copy(d, end, t);
            t = std::fill_n(t, E - n, '0');
        } else if (E > 0) {
            t = std::copy(d, d + E, t);
            *t++ = '.';
            t = std::copy(d + E, end, t);
        } else {
            *t++ = '0';
            *t++ = '.';
            t = std::fill_n(t, -E, '0');
            t = std::copy(d, end, t);
        }
        return t;
    }
    *t++ = *d;
    if (n > 1) {
        *t++ = '.';
        t = std::copy(d + 1, end, t);
    }
    *t++ = 'e';
    *t++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *t++ = static_cast<char>('0' + magnitude / 100);
    std::memcpy(t, kDigitPairs + 2 * (magnitude % 100), 2);
    return t + 2;
}

} // namespace dorvek
