#pragma once
// Expected lines are typed with a middle dot for each space, so that they can
// be counted.

#include <string>

namespace dorvek::test {

inline std::string Dots(std::string text) {
    const std::string dot = "\xc2\xb7";
    for (size_t at; (at = text.find(dot)) != std::string::npos;) text.replace(at, dot.size(), " ");
    return text;
}

} // namespace dorvek::test
