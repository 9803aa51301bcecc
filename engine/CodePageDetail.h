#pragma once
// What the code page files share: the names' lookups and the iconv codec
// between a character set and UCS-4. Not for other callers: CodePage.h is
// the interface.

#include "Exceptions.h"

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvek::codepage {

// The iconv name of a known code page; an unknown one raises EDatabaseError.
const char* CharsetOrThrow(int codePage);
std::string LowerAscii(std::string_view s);

inline constexpr const char* kUcs4 = "UCS-4LE";

// An iconv descriptor that closes itself.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EDatabaseError(std::string("Cannot convert from ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Source bytes to UCS-4LE; a byte that does not start a valid character becomes
// "?", or U+FFFD when replace is set. Returns how many such bytes there were.
std::size_t Decode(iconv_t cd, std::string_view in, std::string& ucs, bool replace = false);

// UCS-4LE to the target; a character the target lacks becomes "?". Returns how
// many there were, apart from U+FFFD (the stand-in for an undefined byte, counted
// as that).
std::size_t Encode(iconv_t cd, std::string_view ucs, std::string& out);

} // namespace dorvek::codepage
