#include "CodePage.h"

#include "Exceptions.h"
#include "Utf8.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace dorvek {

namespace {

struct CodePageName {
    int codePage;
    const char* charset;
    bool singleByte;
};

constexpr CodePageName kCodePages[] = {
    {437, "IBM437", true},       {737, "CP737", true},        {850, "IBM850", true},
    {775, "IBM775", true},       {852, "IBM852", true},       {855, "IBM855", true},       {857, "IBM857", true},
    {860, "IBM860", true},       {861, "IBM861", true},       {862, "IBM862", true},
    {863, "IBM863", true},       {864, "IBM864", true},       {865, "IBM865", true},
    {866, "IBM866", true},       {869, "IBM869", true},       {874, "CP874", true},
    {932, "CP932", false},       {936, "CP936", false},       {949, "CP949", false},
    {950, "CP950", false},       {1250, "CP1250", true},      {1251, "CP1251", true},
    {1252, "CP1252", true},      {1253, "CP1253", true},      {1254, "CP1254", true},
    {1255, "CP1255", true},      {1256, "CP1256", true},      {1257, "CP1257", true},
    {1258, "CP1258", true},      {10000, "MACINTOSH", true},  {kCodePageRoman8, "HP-ROMAN8", true},
    {20127, "ASCII", true},      {28591, "ISO-8859-1", true}, {kCodePageUtf8, "UTF-8", false},
};

const CodePageName* Find(int codePage) {
    for (const CodePageName& c : kCodePages)
        if (c.codePage == codePage) return &c;
    return nullptr;
}

const char* CharsetOrThrow(int codePage) {
    const CodePageName* c = Find(codePage);
    if (!c) throw EDatabaseError("Unknown code page " + std::to_string(codePage));
    return c->charset;
}

constexpr const char* kUcs4 = "UCS-4LE";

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

// Source bytes to UCS-4LE; a byte that does not start a valid character becomes
// "?", or U+FFFD when replace is set. Returns how many such bytes there were.
std::size_t Decode(iconv_t cd, std::string_view in, std::string& ucs, bool replace = false) {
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

// UCS-4LE to the target; a character the target lacks becomes "?". Returns how
// many there were, apart from U+FFFD (the stand-in for an undefined byte, counted
// as that).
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

struct Entry {
    std::uint8_t length;
    char bytes[6];
    std::uint8_t flag; // kUndefinedByte, kLackingCharacter or 0
};
constexpr std::uint8_t kUndefinedByte = 1;
constexpr std::uint8_t kLackingCharacter = 2;

// The target bytes of each source byte of a single-byte code page.
struct ByteTable {
    std::array<Entry, 256> entries{};
    bool oneToOne = true;
    bool asciiSame = true; // bytes below 0x80 map to themselves
    std::array<char, 256> map{};
};

// replace: undefined bytes become U+FFFD (see Decode), and both kinds of loss are flagged.
std::shared_ptr<const ByteTable> BuildTable(const std::string& from, const std::string& to, bool replace) {
    Iconv decode(kUcs4, from.c_str());
    Iconv encode(to.c_str(), kUcs4);
    auto table = std::make_shared<ByteTable>();
    std::string ucs, out;
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        std::size_t undefined = Decode(decode.get(), std::string_view(&c, 1), ucs, replace);
        std::size_t lacking = Encode(encode.get(), ucs, out);
        if (out.size() > sizeof(Entry::bytes)) {
            out = "?";
            lacking = 1;
        }
        Entry& e = table->entries[b];
        if (replace) e.flag = undefined ? kUndefinedByte : lacking ? kLackingCharacter : 0;
        e.length = static_cast<std::uint8_t>(out.size());
        std::memcpy(e.bytes, out.data(), out.size());
        if (out.size() == 1)
            table->map[b] = out[0];
        else
            table->oneToOne = false;
        if (b < 0x80 && (out.size() != 1 || out[0] != c)) table->asciiSame = false;
    }
    return table;
}

std::shared_ptr<const ByteTable> TableFor(const std::string& from, const std::string& to, bool replace) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, std::string, bool>, std::shared_ptr<const ByteTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[{from, to, replace}];
    if (!slot) slot = BuildTable(from, to, replace);
    return slot;
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

} // namespace

const char* CodePageCharset(int codePage) {
    const CodePageName* c = Find(codePage);
    return c ? c->charset : nullptr;
}

int CodePageOfCharset(std::string_view charset) {
    std::string name = LowerAscii(charset);
    if (name == "utf8") return kCodePageUtf8;
    for (const CodePageName& c : kCodePages)
        if (name == LowerAscii(c.charset)) return c.codePage;
    // CP850, IBM1252, WINDOWS-1254 ...
    for (const char* prefix : {"cp", "ibm", "windows-"}) {
        const std::size_t n = std::strlen(prefix);
        if (name.size() <= n || name.compare(0, n, prefix) != 0 || name.size() > n + 5) continue;
        int number = 0;
        for (std::size_t i = n; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + (name[i] - '0');
        }
        return IsKnownCodePage(number) ? number : 0;
    }
    return 0;
}

bool IsKnownCodePage(int codePage) { return Find(codePage) != nullptr; }

bool IsSingleByteCodePage(int codePage) {
    const CodePageName* c = Find(codePage);
    return c && c->singleByte;
}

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

int AnsiCodePageForLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::size_t end = locale.find_first_of("_.@");
    std::string language = LowerAscii(locale.substr(0, end));
    std::string territory;
    if (end != std::string_view::npos && locale[end] == '_') {
        std::string_view rest = locale.substr(end + 1);
        territory = LowerAscii(rest.substr(0, rest.find_first_of(".@")));
    }
    std::string modifier;
    if (std::size_t at = locale.find('@'); at != std::string_view::npos) modifier = LowerAscii(locale.substr(at + 1));

    struct Group {
        int codePage;
        std::initializer_list<const char*> languages;
    };
    static const Group groups[] = {
        {1254, {"tr", "az"}},
        {1250, {"cs", "sk", "pl", "hu", "sl", "hr", "ro", "sq", "bs", "hsb", "dsb", "tk"}},
        {1251, {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tt", "mn", "ba", "sah", "tg", "cv", "os"}},
        {1253, {"el"}},
        {1255, {"he", "iw", "yi"}},
        {1256, {"ar", "fa", "ur", "ps", "ug", "sd", "ckb"}},
        {1257, {"et", "lv", "lt"}},
        {1258, {"vi"}},
        {874, {"th"}},
        {932, {"ja"}},
        {949, {"ko"}},
    };
    if (language == "zh") return territory == "tw" || territory == "hk" || territory == "mo" ? 950 : 936;
    if (language == "sr" && modifier == "latin") return 1250;
    for (const Group& g : groups)
        for (const char* l : g.languages)
            if (language == l) return g.codePage;
    // Western European languages, C, POSIX and everything else.
    return 1252;
}

std::string LocaleNameFor(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

namespace {

std::string CharacterLocale() {
    std::string name = LocaleNameFor("LC_CTYPE");
    return name.empty() ? "C" : name;
}

} // namespace

int AnsiCodePage() { return AnsiCodePageForLocale(CharacterLocale()); }

int OemCodePageForLocale(std::string_view locale) {
    std::string lower = LowerAscii(locale);
    switch (AnsiCodePageForLocale(locale)) {
    case 1254: return 857;
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1255: return 862;
    case 1256: return 864;
    case 1257: return 775;
    case 1252: {
        // US English and the C locale kept the original PC code page.
        bool us = lower.rfind("en_us", 0) == 0 || lower == "en" || lower.rfind("en.", 0) == 0 ||
                  lower == "c" || lower.rfind("c.", 0) == 0 || lower.rfind("posix", 0) == 0 || lower.empty();
        return us ? 437 : 850;
    }
    default: return AnsiCodePageForLocale(locale); // East Asian, Thai, Vietnamese: the same as ANSI
    }
}

int OemCodePage() { return OemCodePageForLocale(CharacterLocale()); }

struct TCodePageConverter::Impl {
    int from;
    int to;
    std::string toCharset;
    bool named = false;          // the target came as a name: replace and count
    bool iconvKeepsAscii = false; // for the iconv path of a named target
    std::shared_ptr<const ByteTable> table;
    std::unique_ptr<Iconv> decode;
    std::unique_ptr<Iconv> encode;
    mutable std::string ucs;
    mutable TConversionCounts counts;
};

TCodePageConverter::TCodePageConverter(int fromCodePage, int toCodePage) : impl_(std::make_unique<Impl>()) {
    impl_->from = fromCodePage;
    impl_->to = toCodePage;
    impl_->toCharset = CharsetOrThrow(toCodePage);
    if (IsSingleByteCodePage(fromCodePage)) {
        impl_->table = TableFor(CharsetOrThrow(fromCodePage), impl_->toCharset, false);
    } else {
        impl_->decode = std::make_unique<Iconv>(kUcs4, CharsetOrThrow(fromCodePage));
        impl_->encode = std::make_unique<Iconv>(impl_->toCharset.c_str(), kUcs4);
    }
}

TCodePageConverter::TCodePageConverter(int fromCodePage, const std::string& toCharset)
    : impl_(std::make_unique<Impl>()) {
    if (!IsKnownCharset(toCharset))
        throw EDatabaseError("Unknown character set '" + toCharset + "'");
    impl_->from = fromCodePage;
    impl_->to = CodePageOfCharset(toCharset);
    impl_->toCharset = toCharset;
    impl_->named = true;
    if (IsSingleByteCodePage(fromCodePage)) {
        impl_->table = TableFor(CharsetOrThrow(fromCodePage), impl_->toCharset, true);
    } else {
        impl_->decode = std::make_unique<Iconv>(kUcs4, CharsetOrThrow(fromCodePage));
        impl_->encode = std::make_unique<Iconv>(impl_->toCharset.c_str(), kUcs4);
        std::string ascii;
        for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
        std::string out;
        Decode(impl_->decode->get(), ascii, impl_->ucs, true);
        Encode(impl_->encode->get(), impl_->ucs, out);
        impl_->iconvKeepsAscii = out == ascii;
    }
}

TCodePageConverter::~TCodePageConverter() = default;
TCodePageConverter::TCodePageConverter(TCodePageConverter&&) noexcept = default;
TCodePageConverter& TCodePageConverter::operator=(TCodePageConverter&&) noexcept = default;

int TCodePageConverter::FromCodePage() const { return impl_->from; }
int TCodePageConverter::ToCodePage() const { return impl_->to; }
const std::string& TCodePageConverter::ToCharset() const { return impl_->toCharset; }
const TConversionCounts& TCodePageConverter::Counts() const { return impl_->counts; }
void TCodePageConverter::ResetCounts() { impl_->counts = {}; }

bool TCodePageConverter::KeepsAscii() const {
    if (impl_->named) return impl_->table ? impl_->table->asciiSame : impl_->iconvKeepsAscii;
    return impl_->table && impl_->table->oneToOne && impl_->table->asciiSame;
}

void TCodePageConverter::Convert(std::string_view text, std::string& out) const {
    if (impl_->named) {
        ConvertCounting(text, out);
        return;
    }
    if (const ByteTable* t = impl_->table.get()) {
        if (t->oneToOne) {
            out.assign(text.data(), text.size());
            if (t->asciiSame) {
                // Most text is ASCII, which the table leaves as it is.
                for (char& c : out)
                    if (static_cast<unsigned char>(c) >= 0x80) c = t->map[static_cast<unsigned char>(c)];
            } else {
                for (char& c : out) c = t->map[static_cast<unsigned char>(c)];
            }
        } else {
            out.clear();
            for (char c : text) {
                const Entry& e = t->entries[static_cast<unsigned char>(c)];
                out.append(e.bytes, e.length);
            }
        }
        return;
    }
    Decode(impl_->decode->get(), text, impl_->ucs);
    Encode(impl_->encode->get(), impl_->ucs, out);
}

void TCodePageConverter::ConvertCounting(std::string_view text, std::string& out) const {
    TConversionCounts& counts = impl_->counts;
    if (const ByteTable* t = impl_->table.get()) {
        out.clear();
        out.reserve(text.size());
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80 && t->asciiSame) {
                out += c;
                continue;
            }
            const Entry& e = t->entries[b];
            out.append(e.bytes, e.length);
            if (e.flag == kUndefinedByte) ++counts.Undefined;
            else if (e.flag == kLackingCharacter) ++counts.Unmappable;
        }
        return;
    }
    counts.Undefined += Decode(impl_->decode->get(), text, impl_->ucs, true);
    counts.Unmappable += Encode(impl_->encode->get(), impl_->ucs, out);
}

std::string TCodePageConverter::Convert(std::string_view text) const {
    std::string out;
    Convert(text, out);
    return out;
}

namespace {

// The one character of a single-byte code page's byte in UTF-8; 0 for anything else.
char32_t OnlyCodePoint(std::string_view s) {
    std::size_t i = 0;
    const std::optional<char32_t> c = NextUtf8(s, i);
    return c && i == s.size() ? *c : 0;
}

// Lower case of the letters of the Latin, Greek and Cyrillic code pages.
char32_t SimpleLower(char32_t c) {
    if (c == U'I' || c == 0x130 || c == 0x131) return U'i';
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

} // namespace

TCaseFolding::TCaseFolding(int codePage) {
    for (int b = 0; b < 256; ++b) fold_[b] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) fold_[b] = static_cast<unsigned char>(b + 0x20);
    if (!IsSingleByteCodePage(codePage)) return; // double-byte: trail bytes must stay as they are
    TCodePageConverter toUtf8(codePage, kCodePageUtf8);
    TCodePageConverter fromUtf8(kCodePageUtf8, codePage);
    for (int b = 0x80; b < 256; ++b) {
        char c = static_cast<char>(b);
        char32_t u = OnlyCodePoint(toUtf8.Convert(std::string_view(&c, 1)));
        char32_t l = SimpleLower(u);
        if (l == u) continue;
        std::string lower;
        AppendUtf8(lower, l);
        std::string back = fromUtf8.Convert(lower);
        if (back.size() == 1 && back != "?") fold_[b] = static_cast<unsigned char>(back[0]);
    }
}

std::shared_ptr<const TCaseFolding> TCaseFolding::For(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const TCaseFolding>> foldings;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = foldings[codePage];
    if (!slot) slot = std::make_shared<const TCaseFolding>(codePage);
    return slot;
}

bool TCaseFolding::Equal(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_[static_cast<unsigned char>(a[i])] != fold_[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

std::string TCaseFolding::Folded(std::string_view text) const {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    return out;
}

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    return TCodePageConverter(fromCodePage, toCodePage).Convert(text);
}

std::string Utf8ToAnsi(std::string_view utf8, int codePage) { return ConvertCodePage(utf8, kCodePageUtf8, codePage); }

std::string AnsiToUtf8(std::string_view text, int codePage) { return ConvertCodePage(text, codePage, kCodePageUtf8); }

} // namespace dorvek
