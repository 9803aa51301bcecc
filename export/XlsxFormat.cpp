#include "XlsxFormat.h"

#include "DatePattern.h"
#include "engine/Utf8.h"
#include "engine/CodePage.h"

#include <clocale>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace dorvek {

namespace {

// ---- UTF-8 ----

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Characters as Excel counts them: a character beyond the first plane is two.
std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char b : utf8) units += IsContinuation(b) ? 0 : (b >= 0xF0 ? 2 : 1);
    return units;
}

std::size_t CodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char b : utf8) n += !IsContinuation(b);
    return n;
}

// At most limit units, never inside a character (the text is valid UTF-8).
std::string_view CutToUnits(std::string_view utf8, std::size_t limit) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (IsContinuation(b)) continue;
        units += b >= 0xF0 ? 2 : 1;
        if (units > limit) return utf8.substr(0, i);
    }
    return utf8;
}

// ---- number formats ----

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_xHHHH_" at text[at].
bool EscapeAt(std::string_view text, std::size_t at) {
    if (text.size() - at < 7 || text[at + 1] != 'x' || text[at + 6] != '_') return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (!IsHex(text[at + i])) return false;
    return true;
}

// A format code put together item by item; literal text in runs, escaped.
class TFormatCode {
public:
    void Item(std::string_view item, int width) {
        Flush();
        code_ += item;
        width_ += width;
        items_ = true;
    }
    void Literal(std::string_view utf8) {
        literal_ += utf8;
        width_ += static_cast<int>(CodePoints(utf8));
    }
    // Empty when the pattern shows no date or time item at all.
    std::string Take(int* width) {
        Flush();
        if (width) *width = width_;
        return items_ ? std::move(code_) : std::string();
    }

private:
    // A space stands for itself, one character goes behind a backslash,
    // more in quotes (a quote itself always behind a backslash).
    void Flush() {
        if (literal_.empty()) return;
        if (literal_ == " ") {
            code_ += ' ';
        } else if (CodePoints(literal_) == 1) {
            code_ += '\\';
            code_ += literal_;
        } else {
            bool open = false;
            for (char c : literal_) {
                if (c == '"') {
                    if (open) code_ += '"';
                    open = false;
                    code_ += "\\\"";
                    continue;
                }
                if (!open) code_ += '"';
                open = true;
                code_ += c;
            }
            if (open) code_ += '"';
        }
        literal_.clear();
    }

    std::string code_, literal_;
    int width_ = 0;
    bool items_ = false;
};

constexpr const char* kIsoDate = "yyyy-mm-dd";
constexpr const char* kIsoTime = "hh:mm:ss";
constexpr const char* kIsoTimestamp = "yyyy-mm-dd hh:mm:ss";

// ---- sheet names ----

constexpr std::string_view kNoName = "Tablo";
// Excel keeps this name for itself.
constexpr std::u32string_view kReserved = U"history";

bool ForbiddenInName(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF ||
           std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos;
}

char32_t Fold(char32_t c) {
    if (c == U'I' || c == U'i' || c == 0x130 || c == 0x131) return U'i';
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
    // Unicode's lower case, whatever the user's locale.
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return unicode ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), unicode)) : c;
}

std::u32string Folded(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out += Fold(NextCodePoint(utf8, i));
    return out;
}

// Every character Excel allows; "Tablo" for an empty name.
std::string CleanName(std::string_view wanted) {
    std::string out;
    for (std::size_t i = 0; i < wanted.size();) {
        const char32_t c = NextCodePoint(wanted, i);
        if (ForbiddenInName(c)) out += '_';
        else AppendUtf8(out, c);
    }
    if (out.empty()) return std::string(kNoName);
    if (out.front() == '\'') out.front() = '_';
    return out;
}

} // namespace

bool IsCLocaleSettings(const TFormatSettings& s) {
    const TFormatSettings c = ReadFormatSettings(TCLocaleInfo());
    return s.DecimalSeparator == c.DecimalSeparator && s.DateSeparator == c.DateSeparator &&
           s.TimeSeparator == c.TimeSeparator && s.ShortDateFormat == c.ShortDateFormat &&
           s.LongDateFormat == c.LongDateFormat && s.ShortTimeFormat == c.ShortTimeFormat &&
           s.LongTimeFormat == c.LongTimeFormat && s.TimeAMString == c.TimeAMString &&
           s.TimePMString == c.TimePMString && s.ShortMonthNames == c.ShortMonthNames &&
           s.LongMonthNames == c.LongMonthNames && s.ShortDayNames == c.ShortDayNames &&
           s.LongDayNames == c.LongDayNames;
}

std::string XlsxFormatCode(std::string_view pattern, const TFormatSettings& settings, int* width) {
    using Op = TDatePattern::Op;
    const TDatePattern read(pattern, settings);
    TFormatCode code;
    const auto literal = [&](std::string_view ansi) { code.Literal(AnsiToUtf8(ansi, settings.CodePage)); };
    for (const Op& op : read.Ops()) {
        const bool two = op.digits == 2;
        switch (op.kind) {
        case Op::Text:
        case Op::WholeText: literal(op.text); break;
        case Op::DateSeparator: literal(settings.DateSeparator); break;
        case Op::TimeSeparator: literal(settings.TimeSeparator); break;
        case Op::Day: code.Item(two ? "dd" : "d", 2); break;
        case Op::ShortDayName: code.Item("ddd", 3); break;
        case Op::LongDayName: code.Item("dddd", 9); break;
        case Op::Month: code.Item(two ? "mm" : "m", 2); break;
        case Op::ShortMonthName: code.Item("mmm", 3); break;
        case Op::LongMonthName: code.Item("mmmm", 9); break;
        case Op::Year2: code.Item("yy", 2); break;
        case Op::Year4: code.Item("yyyy", 4); break;
        // Excel counts hours 1 to 12 wherever the code has a marker, as the pattern does.
        case Op::Hour:
        case Op::Hour12: code.Item(two ? "hh" : "h", 2); break;
        // After an hour or before a second, as here, Excel reads m as the minute.
        case Op::Minute: code.Item(two ? "mm" : "m", 2); break;
        case Op::Second: code.Item(two ? "ss" : "s", 2); break;
        // Excel shows its own words for the marker.
        case Op::AmPmString: code.Item("AM/PM", 2); break;
        case Op::AmPmLetters: code.Item(op.text.substr(0, 2) + "/" + op.text.substr(2, 2), 2); break;
        case Op::APLetter: code.Item(std::string{op.text[0], '/', op.text[1]}, 1); break;
        // A format code cannot leave out the time at midnight.
        case Op::IfTime: break;
        }
    }
    return code.Take(width);
}

TXlsxDateFormats XlsxDateFormats(const TFormatSettings& settings) {
    TXlsxDateFormats f;
    const bool iso = IsCLocaleSettings(settings);
    const auto take = [&](std::string_view pattern, const char* isoCode, std::string& code, int& width) {
        if (!iso) code = XlsxFormatCode(pattern, settings, &width);
        // A pattern of literal text alone would hide every value.
        if (code.empty()) {
            code = isoCode;
            width = static_cast<int>(code.size());
        }
    };
    take(settings.ShortDateFormat, kIsoDate, f.Date, f.DateWidth);
    take(settings.LongTimeFormat, kIsoTime, f.Time, f.TimeWidth);
    take("c", kIsoTimestamp, f.Timestamp, f.TimestampWidth);
    return f;
}

std::size_t AppendXlsxCellText(std::string& out, std::string_view text) {
    // Most texts need nothing of this.
    if (text.size() <= kXlsxTextLimit && std::memchr(text.data(), '\r', text.size()) == nullptr &&
        std::memchr(text.data(), '_', text.size()) == nullptr) {
        out.append(text);
        return 0;
    }
    constexpr std::string_view kEscapedUnderscore = "_x005F";
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        std::size_t more = IsContinuation(b) ? 0 : (b >= 0xF0 ? 2 : 1);
        const bool escape = b == '_' && EscapeAt(text, i);
        if (escape) more += kEscapedUnderscore.size();
        if (units + more > kXlsxTextLimit) {
            // The whole text's characters.
            std::size_t crlf = 0;
            for (std::size_t j = 0; j + 1 < text.size(); ++j) crlf += text[j] == '\r' && text[j + 1] == '\n';
            return CodePoints(text) - crlf;
        }
        units += more;
        if (escape) out += kEscapedUnderscore;
        out += static_cast<char>(b);
    }
    return 0;
}

TXlsxSheetNames::TXlsxSheetNames() { taken_.insert(std::u32string(kReserved)); }

std::string TXlsxSheetNames::Take(const std::string& base, const std::string& suffix) {
    std::string name(CutToUnits(base, kXlsxSheetNameLimit - Utf16Units(suffix)));
    if (!name.empty() && name.back() == '\'') name.back() = '_';
    name += suffix;
    if (!taken_.insert(Folded(name)).second) return {};
    return name;
}

std::string TXlsxSheetNames::Unique(const std::string& base) {
    if (std::string name = Take(base, ""); !name.empty()) return name;
    for (int n = 2;; ++n)
        if (std::string name = Take(base, "_" + std::to_string(n)); !name.empty()) return name;
}

std::string TXlsxSheetNames::Add(std::string_view wanted) { return Unique(CleanName(wanted)); }

std::string TXlsxSheetNames::AddPart(std::string_view first, int part) {
    const std::string clean = CleanName(first);
    const std::string suffix = " (" + std::to_string(part) + ")";
    if (std::string name = Take(clean, suffix); !name.empty()) return name;
    return Unique(std::string(CutToUnits(clean, kXlsxSheetNameLimit - Utf16Units(suffix))) + suffix);
}

} // namespace dorvek
