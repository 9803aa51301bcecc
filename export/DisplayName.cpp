/*
 * Makes a name printable by writing ASCII control bytes, and both bytes of UTF-8 C1 controls, as
 * backslash and three octal digits.
 */
#include "DisplayName.h"

namespace dorvek {

namespace {

// 0x1B gives \033.
void AppendOctal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string DisplayName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, bytes from 0x80 would otherwise test below 0x20.
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendOctal(out, byte);
        } else if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            AppendOctal(out, byte);
            // The increment consumes the second byte, so the loop doesn't copy it raw.
            AppendOctal(out, static_cast<unsigned char>(name[++i]));
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace dorvek
