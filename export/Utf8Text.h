#pragma once
// UTF-8 read and written code point by code point, for outputs that must be
// well-formed UTF-8 whatever they are given (JSON, SQL identifiers).

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvek {

// The code point of the UTF-8 sequence at text[i], advancing i; an ill-formed
// sequence (overlong, a surrogate, beyond U+10FFFF, cut short) is one byte and
// U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t c);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string WellFormedUtf8(std::string_view text);

} // namespace dorvek
