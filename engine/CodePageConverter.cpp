// The converter between code pages: single-byte sources through a table of
// 256 entries built once per pair, others through iconv.
#include "CodePage.h"
#include "CodePageDetail.h"

#include "Exceptions.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace dorvek {

using namespace codepage;

namespace {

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
    bool lossy = false;    // some byte is undefined or lacks in the target
    std::array<char, 256> map{};
};

// replace: undefined bytes become U+FFFD (see Decode), else "?"; either way both kinds of loss are flagged.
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
        e.flag = undefined ? kUndefinedByte : lacking ? kLackingCharacter : 0;
        if (e.flag) table->lossy = true;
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

} // namespace

struct TCodePageConverter::Impl {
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
    TConversionCounts& counts = impl_->counts;
    auto count = [&counts](const Entry& e) {
        if (e.flag == kUndefinedByte) ++counts.Undefined;
        else if (e.flag == kLackingCharacter) ++counts.Unmappable;
    };
    if (const ByteTable* t = impl_->table.get()) {
        if (t->oneToOne) {
            out.assign(text.data(), text.size());
            if (t->asciiSame && !t->lossy) {
                // Most text is ASCII, which the table leaves as it is.
                for (char& c : out)
                    if (static_cast<unsigned char>(c) >= 0x80) c = t->map[static_cast<unsigned char>(c)];
            } else if (t->asciiSame) {
                for (char& c : out) {
                    const auto b = static_cast<unsigned char>(c);
                    if (b < 0x80) continue;
                    c = t->map[b];
                    count(t->entries[b]);
                }
            } else {
                for (char& c : out) {
                    const auto b = static_cast<unsigned char>(c);
                    c = t->map[b];
                    count(t->entries[b]);
                }
            }
        } else {
            out.clear();
            for (char c : text) {
                const Entry& e = t->entries[static_cast<unsigned char>(c)];
                out.append(e.bytes, e.length);
                count(e);
            }
        }
        return;
    }
    counts.Undefined += Decode(impl_->decode->get(), text, impl_->ucs);
    counts.Unmappable += Encode(impl_->encode->get(), impl_->ucs, out);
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

std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage) {
    return TCodePageConverter(fromCodePage, toCodePage).Convert(text);
}

std::string Utf8ToAnsi(std::string_view utf8, int codePage) { return ConvertCodePage(utf8, kCodePageUtf8, codePage); }

std::string AnsiToUtf8(std::string_view text, int codePage) { return ConvertCodePage(text, codePage, kCodePageUtf8); }

} // namespace dorvek
