#pragma once
// Value texts as strings, for tests: the program writes them into its own
// buffers and lines.

#include "export/DatePattern.h"
#include "export/FloatText.h"
#include "export/FormatSettings.h"

#include <string>
#include <string_view>

namespace dorvek::test {

inline std::string FloatToText(double value, const TFormatSettings& settings) {
    std::string out(FloatTextRoom(settings), '\0');
    out.resize(static_cast<std::size_t>(WriteFloatText(out.data(), value, settings) - out.data()));
    return out;
}

// The pattern read anew for one value.
inline std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    std::string out;
    TDatePattern(pattern, settings).Append(out, value);
    return out;
}

// The text of the general interpreter alone, the reference for the short way.
inline std::string GeneralDateText(const TDatePattern& pattern, TDateTime value) {
    char text[kMaxDateText];
    return std::string(text, pattern.WriteGeneral(text, value));
}

} // namespace dorvek::test
