#include "FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dorvek {

void AppendFloatText(std::string& out, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) { out += "NAN"; return; }
    if (std::isinf(value)) { out += "INF"; return; }
    if (value == 0) { out += '0'; return; }
    const double magnitude = std::fabs(value);

    // The digits d1..d18 of the magnitude rounded to 18 significant digits,
    // and E with magnitude = 0.d1d2... x 10^E.
    //
    // The short way starts from the shortest text that reads back as the
    // value, S. A normal double lies within 0.112 units of the 15th digit of
    // S (half its spacing is below 1.12e-16 times the value), and rounding to
    // 18 digits moves it by 0.0005 more. So when S has at most 15 digits, or
    // its digits after the 15th stand clear of the halfway mark (outside
    // .38 to .62 of a unit), rounding the exact value first to 18 and then by
    // the 16th digit gives what rounding S by its 16th digit gives. Only the
    // rest, and subnormal values (fewer bits), need the exact 18 digits.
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
    char digits[18];
    std::memset(digits, '0', sizeof digits);
    digits[0] = sci[0];
    if (count > 1) std::memcpy(digits + 1, sci + 2, static_cast<size_t>(std::min(count, 18) - 1));
    int exponent = 0;
    ++e;
    if (*e == '+') ++e;
    std::from_chars(e, end, exponent);
    int E = exponent + 1;

    // Then to 15 by the 16th digit alone.
    int k = 15;
    if (digits[15] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            k = 1;
            ++E;
        }
    }
    while (k > 1 && digits[k - 1] == '0') --k;

    // Straight into out: the separator is a setting of any length.
    const std::string& separator = settings.DecimalSeparator;
    auto append = [&out](const char* from, int n) { out.append(from, static_cast<std::size_t>(n)); };
    if (value < 0) out += '-';
    if (E >= -3 && E <= 15) {
        if (E > 0) {
            if (k <= E) {
                append(digits, k);
                out.append(static_cast<std::size_t>(E - k), '0');
            } else {
                append(digits, E);
                out += separator;
                append(digits + E, k - E);
            }
        } else {
            out += '0';
            out += separator;
            out.append(static_cast<std::size_t>(-E), '0');
            append(digits, k);
        }
    } else {
        out += digits[0];
        if (k > 1) {
            out += separator;
            append(digits + 1, k - 1);
        }
        out += 'E';
        char power[8];
        out.append(power, std::to_chars(power, power + sizeof power, E - 1).ptr);
    }
}

std::string FloatToText(double value, const TFormatSettings& settings) {
    std::string out;
    AppendFloatText(out, value, settings);
    return out;
}

} // namespace dorvek
