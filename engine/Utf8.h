#pragma once
// UTF-8 read and written one code point at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek {

// The code point of the sequence at text[i], moving i past it. Only
// well-formed UTF-8 is taken: a stray or missing continuation byte, an
// overlong form, a surrogate or a value above U+10FFFF gives nullopt and
// leaves i where it was.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i);

// Appends c (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

} // namespace dorvek
