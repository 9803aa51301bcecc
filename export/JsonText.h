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

// The most a byte of text takes in a JSON string (\u00xx), and the most the
// string of a text of n bytes takes.
inline constexpr std::size_t kJsonBytesPerByte = 6;
constexpr std::size_t JsonStringRoom(std::size_t n) { return kJsonBytesPerByte * n + 2; }
// The same string at out, which has JsonStringRoom(text.size()) bytes; returns its end.
char* WriteJsonString(char* out, std::string_view text);

// A very large text's string in pieces: the characters between the quotes,
// at most kJsonBytesPerByte bytes for each byte of text. Pieces cut where
// JsonCut says join into the characters of the whole text.
char* WriteJsonCharacters(char* out, std::string_view text);
// Where a cut at end or up to three bytes before it falls between two
// characters of the whole text; the text's size at its end and beyond.
std::size_t JsonCut(std::string_view text, std::size_t end);

} // namespace dorvek
