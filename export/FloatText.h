#pragma once
// The general number format: the text of a floating-point value.

#include "FormatSettings.h"

#include <cstddef>
#include <string>

namespace dorvek {

// The longest text: the room WriteFloatText needs.
inline constexpr std::size_t kMaxFloatText = 48;

// 15 significant digits: fixed notation for exponents -3 to 15, else
// scientific ("1.5E20"); "0", "INF", "NAN" unsigned. WriteFloatText puts the
// text at out and returns its end.
char* WriteFloatText(char* out, double value, const TFormatSettings& settings);
void AppendFloatText(std::string& out, double value, const TFormatSettings& settings);

// The room WriteShortestFloat needs.
inline constexpr std::size_t kMaxShortestFloatText = 32;

// The shortest text that reads back as the same double and, of those, the
// closest to it, as std::to_chars(first, last, value) writes it: fixed
// notation unless scientific ("1e+16") is shorter, "-0", "inf", "-nan" ...
char* WriteShortestFloat(char* out, double value);
std::string FloatToText(double value, const TFormatSettings& settings);

} // namespace dorvek
