#pragma once
// The general number format: the text of a floating-point value.

#include "FormatSettings.h"

#include <string>

namespace dorvek {

// 15 significant digits: fixed notation for exponents -3 to 15, else
// scientific ("1.5E20"); "0", "INF", "NAN" unsigned.
void AppendFloatText(std::string& out, double value, const TFormatSettings& settings);
std::string FloatToText(double value, const TFormatSettings& settings);

} // namespace dorvek
