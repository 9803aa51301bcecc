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
std::string FloatToText(double value, const TFormatSettings& settings);

} // namespace dorvek
