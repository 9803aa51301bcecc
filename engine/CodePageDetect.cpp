#include "CodePageDetect.h"

#include "CodePage.h"

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace dorvek {

void TTextSample::Add(std::string_view text, bool evenAscii) {
    if (Full() || text.empty()) return;
    const std::size_t separator = text_.empty() ? 0 : 1;
    text = text.substr(0, std::min(kMaxValue, kMaxBytes - text_.size() - separator));
    const auto high = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    if (high == 0 && !evenAscii) return;
    if (separator) text_ += '\n';
    text_.append(text);
    high_ += high;
}

TTextEra EraOfLevel(int versionByte) { return versionByte <= 9 ? TTextEra::Dos : TTextEra::Windows; }

namespace {

enum class TScript { Latin, Greek, Cyrillic, Hebrew, Arabic, Thai };

// The code pages of one language or group of languages: the Windows one and
// the DOS ones (the usual first; 0: none).
struct TFamily {
    TScript Script;
    int Windows;
    std::array<int, 2> Dos;
};

const TFamily kFamilies[] = {
    {TScript::Latin, 1252, {850, 437}},   {TScript::Latin, 1254, {857, 0}}, {TScript::Latin, 1250, {852, 0}},
    {TScript::Cyrillic, 1251, {866, 0}},  {TScript::Greek, 1253, {737, 0}}, {TScript::Latin, 1257, {775, 0}},
    {TScript::Hebrew, 1255, {862, 0}},    {TScript::Arabic, 1256, {864, 0}}, {TScript::Thai, 874, {0, 0}},
    {TScript::Latin, 1258, {0, 0}},
};

// The detector's names for text in one of our code pages: its own, and those
// of character sets with the same letters at the same bytes, near enough to
// be told apart only by the detector's guess. Others (KOI8-R, ISO-8859-5 ...)
// name text that none of ours reads right.
struct TDetectorNames {
    int CodePage;
    std::array<const char*, 3> Names; // up to the first nullptr
};

const TDetectorNames kDetectorNames[] = {
    {1252, {"WINDOWS-1252", "ISO-8859-1", "ISO-8859-15"}},
    {1254, {"WINDOWS-1254", "ISO-8859-9"}},
    {1250, {"WINDOWS-1250", "ISO-8859-2"}},
    {1251, {"WINDOWS-1251"}},
    {1253, {"WINDOWS-1253", "ISO-8859-7"}},
    {1257, {"WINDOWS-1257", "ISO-8859-13"}},
    {1255, {"WINDOWS-1255", "ISO-8859-8"}},
    {1256, {"WINDOWS-1256"}},
    {874, {"WINDOWS-874", "TIS-620", "ISO-8859-11"}},
    {1258, {"WINDOWS-1258"}},
    {866, {"IBM866"}},
    {852, {"IBM852"}},
};

bool Names(int codePage, const std::string& answer) {
    for (const TDetectorNames& n : kDetectorNames)
        if (n.CodePage == codePage)
            for (const char* name : n.Names)
                if (name && answer == name) return true;
    return false;
}

bool IsLetter(char32_t c, TScript script) {
    switch (script) {
    case TScript::Latin:
        // Letters with diacritics and the combining marks of Vietnamese.
        return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x300 && c <= 0x36F) ||
               (c >= 0x1E00 && c <= 0x1EFF);
    case TScript::Greek: return c >= 0x386 && c <= 0x3CE && c != 0x387;
    case TScript::Cyrillic: return c >= 0x400 && c <= 0x4FF;
    case TScript::Hebrew: return c >= 0x5B0 && c <= 0x5F2;
    case TScript::Arabic:
        return (c >= 0x621 && c <= 0x6D3 && !(c >= 0x660 && c <= 0x66D)) || (c >= 0xFB50 && c <= 0xFDFF) ||
               (c >= 0xFE70 && c <= 0xFEFC);
    case TScript::Thai: return c >= 0xE01 && c <= 0xE4E;
    }
    return false;
}

using THighCharacters = std::array<char32_t, 128>;

// What each byte above 0x7F is in a single-byte code page; 0 where it is undefined.
THighCharacters Decoded(int codePage) {
    THighCharacters chars{};
    std::string bytes;
    for (int b = 0x80; b < 0x100; ++b) bytes += static_cast<char>(b);
    // Every byte gives one character; an undefined one "?".
    const std::string utf8 = ConvertCodePage(bytes, codePage, kCodePageUtf8);
    std::size_t i = 0;
    for (char32_t& c : chars) {
        if (i >= utf8.size()) return {};
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) return {};
        c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (c == '?') c = 0;
        i += length;
    }
    return i == utf8.size() ? chars : THighCharacters{};
}

const THighCharacters& HighCharacters(int codePage) {
    static std::mutex mutex;
    static std::map<int, THighCharacters> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(codePage);
    if (found == known.end()) found = known.emplace(codePage, Decoded(codePage)).first;
    return found->second;
}

// One uchardet handle for the runs of one detection.
class TDetector {
public:
    TDetector() : handle_(uchardet_new()) {
        if (!handle_) throw std::bad_alloc();
    }
    ~TDetector() { uchardet_delete(handle_); }
    TDetector(const TDetector&) = delete;
    TDetector& operator=(const TDetector&) = delete;

    // The character set's name in capitals; empty when it names none.
    std::string Answer(std::string_view bytes) {
        uchardet_reset(handle_);
        if (uchardet_handle_data(handle_, bytes.data(), bytes.size()) != 0) return {};
        uchardet_data_end(handle_);
        const char* name = uchardet_get_charset(handle_);
        std::string answer = name ? name : "";
        for (char& c : answer)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return answer;
    }

private:
    uchardet_t handle_;
};

struct TCandidate {
    int CodePage;
    const TFamily* Family;
    std::size_t Letters; // bytes of the sample above 0x7F that are letters of the family's alphabet
    int Order;           // among equals: the preferred code page, then the era's, then the table's order
};

} // namespace

bool ReadDifferently(const TTextSample& sample, int codePageA, int codePageB) {
    if (codePageA == codePageB) return false;
    return ConvertCodePage(sample.Text(), codePageA, kCodePageUtf8) !=
           ConvertCodePage(sample.Text(), codePageB, kCodePageUtf8);
}

TCodePageGuess DetectCodePage(const TTextSample& sample, TTextEra era, int preferred) {
    TCodePageGuess guess;
    const std::size_t high = sample.HighBytes();
    guess.HighBytes = high;
    if (high == 0) return guess;

    std::array<std::size_t, 128> counts{};
    for (char c : sample.Text())
        if (const auto b = static_cast<unsigned char>(c); b >= 0x80) ++counts[b - 0x80];

    std::vector<TCandidate> candidates;
    int order = 0;
    for (const TFamily& family : kFamilies) {
        auto add = [&](int codePage, bool dos) {
            const THighCharacters& chars = HighCharacters(codePage);
            std::size_t letters = 0;
            for (std::size_t i = 0; i < 128; ++i)
                if (counts[i] && IsLetter(chars[i], family.Script)) letters += counts[i];
            const bool ofEra = dos == (era == TTextEra::Dos);
            candidates.push_back({codePage, &family, letters, (codePage == preferred ? 0 : ofEra ? 1000 : 2000) + order++});
        };
        add(family.Windows, false);
        for (int dos : family.Dos)
            if (dos != 0) add(dos, true);
    }
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Letters != b.Letters ? a.Letters > b.Letters : a.Order < b.Order;
    });

    TDetector detector;
    guess.DetectorAnswer = detector.Answer(sample.Text());
    // A code page the detector takes: it names the bytes as they are so, or
    // (a DOS code page it does not know) it names the text so once it is
    // written in its language's Windows code page.
    auto taken = [&](const TCandidate& c) {
        if (Names(c.CodePage, guess.DetectorAnswer)) return true;
        const int windows = c.Family->Windows;
        return c.CodePage != windows &&
               Names(windows, detector.Answer(ConvertCodePage(sample.Text(), c.CodePage, windows)));
    };
    // Within this many letters of the best a rival that reads otherwise lowers the confidence.
    const double close = 0.2 * static_cast<double>(high);
    const TCandidate* best = nullptr;
    std::size_t rival = 0;
    for (const TCandidate& c : candidates) {
        if (c.Letters == 0) break;
        if (best && static_cast<double>(best->Letters - c.Letters) >= close) break;
        if (!taken(c)) continue;
        if (!best) {
            best = &c;
        } else if (ReadDifferently(sample, best->CodePage, c.CodePage)) {
            rival = c.Letters;
            break;
        }
    }
    if (!best) return guess;
    const double share = static_cast<double>(best->Letters) / static_cast<double>(high);
    const double evidence = std::min(1.0, static_cast<double>(high) / 32.0);
    const double margin = std::min(1.0, static_cast<double>(best->Letters - rival) / close);
    guess.CodePage = best->CodePage;
    guess.Confidence = static_cast<int>(100.0 * share * evidence * margin + 0.5);
    return guess;
}

} // namespace dorvek
