#pragma once
// JSON text: the one writer of JSON strings, for `info --json` and JSON Lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvek {

// The text as a JSON string, quotes included, always well-formed UTF-8: an
// ill-formed sequence becomes U+FFFD. A double quote and a backslash are
// escaped with a backslash, control characters (C0, DEL and C1) as \u00xx,
// so that the text shown on a terminal cannot steer it; everything else is
// written as it is.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

// The most the JSON string of a text of n bytes takes (\u00xx for a byte).
constexpr std::size_t JsonStringRoom(std::size_t n) { return 6 * n + 2; }
// The same string at out, which has JsonStringRoom(text.size()) bytes; returns its end.
char* WriteJsonString(char* out, std::string_view text);

} // namespace dorvek
