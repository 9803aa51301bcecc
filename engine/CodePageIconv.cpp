// The iconv codec: text of a character set to UCS-4 and back, with a stand-in
// for what either side cannot carry.
#include "CodePage.h"
#include "CodePageDetail.h"

#include <cerrno>
#include <cstring>

namespace dorvek {

namespace codepage {

namespace {

// Runs iconv over the input into out from offset done, growing out as needed.
// Calls onBad with the error (EILSEQ or EINVAL) when it stops at a bad spot;
// onBad moves the input on and returns false to end the run. A null input flushes.
template <typename OnBad>
void Run(iconv_t cd, char*& inp, std::size_t& inLeft, std::string& out, std::size_t& done, OnBad onBad) {
    while (true) {
        if (out.size() - done < 16) out.resize(out.size() * 2 + 32);
        char* outp = out.data() + done;
        std::size_t outLeft = out.size() - done;
        std::size_t r = inp ? iconv(cd, &inp, &inLeft, &outp, &outLeft) : iconv(cd, nullptr, nullptr, &outp, &outLeft);
        done = out.size() - outLeft;
        if (r != static_cast<std::size_t>(-1)) return;
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 32);
            continue;
        }
        if (!inp || !onBad(errno)) return;
    }
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

} // namespace

std::size_t Decode(iconv_t cd, std::string_view in, std::string& ucs, bool replace) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ucs.resize(in.size() * 4 + 32);
    std::size_t done = 0;
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t bad = 0;
    Run(cd, inp, inLeft, ucs, done, [&](int error) {
        if (ucs.size() - done < 4) ucs.resize(ucs.size() * 2 + 32);
        const char q[4] = {'?', 0, 0, 0};
        const char r[4] = {'\xFD', '\xFF', 0, 0};
        std::memcpy(ucs.data() + done, replace ? r : q, 4);
        done += 4;
        ++bad;
        if (error != EILSEQ || inLeft <= 1) return false; // cut short at the end
        ++inp;
        --inLeft;
        return true;
    });
    ucs.resize(done);
    return bad;
}

std::size_t Encode(iconv_t cd, std::string_view ucs, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(ucs.size() / 2 + 32);
    std::size_t done = 0;
    char* inp = const_cast<char*>(ucs.data());
    std::size_t inLeft = ucs.size();
    std::size_t lacking = 0;
    auto onBad = [&](int error) {
        if (out.size() - done < 1) out.resize(out.size() * 2 + 32);
        out[done++] = '?';
        if (error == EILSEQ && inLeft >= 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(inp);
            char32_t c = char32_t(u[0]) | char32_t(u[1]) << 8 | char32_t(u[2]) << 16 | char32_t(u[3]) << 24;
            if (c != kReplacementCharacter) ++lacking;
        }
        if (error != EILSEQ || inLeft <= 4) return false;
        inp += 4;
        inLeft -= 4;
        return true;
    };
    Run(cd, inp, inLeft, out, done, onBad);
    char* none = nullptr;
    std::size_t zero = 0;
    Run(cd, none, zero, out, done, onBad);
    out.resize(done);
    return lacking;
}

} // namespace codepage

using namespace codepage;

bool IsKnownCharset(std::string_view charset) {
    if (charset.empty() || charset.find('/') != std::string_view::npos) return false;
    const std::string name(charset);
    iconv_t cd = iconv_open(name.c_str(), kUcs4);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

bool CharsetKeepsAscii(std::string_view charset) {
    if (!IsKnownCharset(charset)) return false;
    std::string ascii = "\t\n\r";
    for (int c = 0x20; c < 0x7F; ++c) ascii += static_cast<char>(c);
    std::string ucs;
    for (char c : ascii) ucs.append({c, 0, 0, 0});
    Iconv encode(std::string(charset).c_str(), kUcs4);
    std::string out;
    return Encode(encode.get(), ucs, out) == 0 && out == ascii;
}

bool CharsetHasShiftStates(std::string_view charset) {
    std::string name;
    for (char c : charset)
        if (c != '-' && c != '_') name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* family : {"ISO2022", "CSISO2022", "UTF7", "HZ"})
        if (name.rfind(family, 0) == 0) return true;
    return CharsetShiftsState(charset);
}

bool CharsetShiftsState(std::string_view charset) {
    if (!IsKnownCharset(charset)) return false;
    // Letters of the scripts the state-switching sets cover: Latin, Turkish,
    // Greek, Cyrillic, Japanese, Chinese, Korean.
    static const char32_t kSamples[] = {0xE9, 0x15F, 0x3B1, 0x44F, 0x3042, 0x65E5, 0x4E2D, 0xD55C};
    Iconv encode(std::string(charset).c_str(), kUcs4);
    std::string once, twice;
    for (const char32_t c : kSamples) {
        const char b[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
        if (Encode(encode.get(), std::string_view(b, 4), once) != 0) continue; // the set lacks it
        const std::string pair = std::string(b, 4) + std::string(b, 4);
        Encode(encode.get(), pair, twice);
        if (twice != once + once) return true;
    }
    return false;
}

} // namespace dorvek
