#pragma once
// The general number format: the text of a floating-point value.

#include "FormatSettings.h"

#include <cstddef>
#include <string>

namespace dorvek {

// The room WriteFloatText needs: the longest text with a separator of one
// byte, and whatever a longer separator adds.
inline constexpr std::size_t kMaxFloatText = 48;
inline std::size_t FloatTextRoom(const TFormatSettings& settings) {
    return kMaxFloatText + settings.DecimalSeparator.size();
}

// 15 significant digits: fixed notation for exponents -3 to 15, else
// scientific ("1.5E20"); "0", "INF", "NAN" unsigned; the separator written
// whole. WriteFloatText puts the text at out and returns its end.
char* WriteFloatText(char* out, double value, const TFormatSettings& settings);

// The room WriteShortestFloat needs.
inline constexpr std::size_t kMaxShortestFloatText = 32;

// The shortest text that reads back as the same double and, of those, the
// closest to it, as std::to_chars(first, last, value) writes it: fixed
// notation unless scientific ("1e+16") is shorter, "-0", "inf", "-nan" ...
char* WriteShortestFloat(char* out, double value);

} // namespace dorvek
