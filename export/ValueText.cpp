#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dorvek {

bool IsLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

void AppendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.append(buf, end);
}

// ---- general number format ----

void AppendFloatText(std::string& out, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) { out += "NAN"; return; }
    if (std::isinf(value)) { out += "INF"; return; }
    if (value == 0) { out += '0'; return; }

    // 18 significant digits, rounded to nearest: "d.ddddddddddddddddde+XX".
    char sci[40];
    auto [sciEnd, ec] = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                      std::chars_format::scientific, 17);
    (void)ec;
    char digits[18];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 17);
    int exponent = 0;
    const char* e = std::find(sci, sciEnd, 'e') + 1;
    if (*e == '+') ++e;
    std::from_chars(e, sciEnd, exponent);
    int E = exponent + 1; // magnitude = 0.d1d2... x 10^E

    // Then to 15 by the 16th digit alone.
    int k = 15;
    if (digits[15] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            k = 1;
            ++E;
        }
    }
    while (k > 1 && digits[k - 1] == '0') --k;

    if (value < 0) out += '-';
    if (E >= -3 && E <= 15) {
        if (E > 0) {
            if (k <= E) {
                out.append(digits, k);
                out.append(E - k, '0');
            } else {
                out.append(digits, E);
                out += settings.DecimalSeparator;
                out.append(digits + E, k - E);
            }
        } else {
            out += '0';
            out += settings.DecimalSeparator;
            out.append(-E, '0');
            out.append(digits, k);
        }
    } else {
        out += digits[0];
        if (k > 1) {
            out += settings.DecimalSeparator;
            out.append(digits + 1, k - 1);
        }
        out += 'E';
        AppendInteger(out, E - 1);
    }
}

std::string FloatToText(double value, const TFormatSettings& settings) {
    std::string out;
    AppendFloatText(out, value, settings);
    return out;
}

// ---- date and time patterns ----

namespace {

constexpr double kFirstDay = -693593;  // 1 January 1
constexpr double kLastDay = 2958465;   // 31 December 9999
constexpr int kMaxDateTimeText = 256;

struct TDecoded {
    int year, month, day, dayOfWeek; // dayOfWeek 0 = Sunday
    int hour, minute, second;
};

bool Decode(TDateTime value, TDecoded& d) {
    if (!std::isfinite(value)) return false;
    double whole = std::trunc(value);
    if (whole < kFirstDay || whole > kLastDay) return false;
    long days = static_cast<long>(whole);

    // The fraction counts forward from midnight also before day 0.
    long ms = std::lround(std::fabs(value - whole) * 86400000.0);
    if (ms >= 86400000) ms = 86399999;
    d.hour = static_cast<int>(ms / 3600000);
    d.minute = static_cast<int>(ms / 60000 % 60);
    d.second = static_cast<int>(ms / 1000 % 60);

    // Day 0 is Saturday 30 December 1899.
    d.dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7);

    // Civil date from a day count (days since 1 March of year 0, in 400-year eras).
    long z = days - 25569 + 719468; // 25569: days from day 0 to 1 January 1970
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

enum class Marker { None, AmPmStrings, AmPmLetters, APLetter };

Marker MarkerAt(std::string_view p, size_t at) {
    if (StartsWithNoCase(p, at, "am/pm")) return Marker::AmPmLetters;
    if (StartsWithNoCase(p, at, "a/p")) return Marker::APLetter;
    if (StartsWithNoCase(p, at, "ampm")) return Marker::AmPmStrings;
    return Marker::None;
}

class TDateFormatter {
public:
    TDateFormatter(const TDecoded& dt, const TFormatSettings& s) : dt_(dt), s_(s) {}

    void Format(std::string_view p, int level) {
        bool markerSeen = false; // an AM/PM marker earlier in this pattern
        bool afterHour = false;  // the last letter item was an hour
        size_t i = 0;
        while (i < p.size() && len_ < kMaxDateTimeText) {
            char c = p[i];
            if (IsLeadByte(s_.CodePage, static_cast<unsigned char>(c)) && i + 1 < p.size()) {
                PutWhole(p.data() + i, 2);
                i += 2;
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) close = p.size();
                Put(p.data() + i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            if (c == '/') { Put(s_.DateSeparator); ++i; continue; }
            if (c == ':') { Put(s_.TimeSeparator); ++i; continue; }
            if (!IsLetter(c)) { Put(&c, 1); ++i; continue; }

            size_t run = 1;
            while (i + run < p.size() && p[i + run] == c) ++run;
            bool minuteHere = afterHour;
            afterHour = false;
            switch (Lower(c)) {
            case 'a':
                if (Marker m = MarkerAt(p, i); m != Marker::None) {
                    bool pm = dt_.hour >= 12;
                    markerSeen = true;
                    if (m == Marker::AmPmStrings) {
                        Put(pm ? s_.TimePMString : s_.TimeAMString);
                        i += 4;
                    } else if (m == Marker::AmPmLetters) {
                        Put(p.data() + i + (pm ? 3 : 0), 2);
                        i += 5;
                    } else {
                        Put(p.data() + i + (pm ? 2 : 0), 1);
                        i += 3;
                    }
                    continue;
                }
                if (run == 3) Put(s_.ShortDayNames[dt_.dayOfWeek]);
                else if (run == 4) Put(s_.LongDayNames[dt_.dayOfWeek]);
                else Put(p.data() + i, run);
                break;
            case 'd':
                if (run <= 2) PutNumber(dt_.day, static_cast<int>(run));
                else if (run == 3) Put(s_.ShortDayNames[dt_.dayOfWeek]);
                else if (run == 4) Put(s_.LongDayNames[dt_.dayOfWeek]);
                else if (run == 5) Expand(s_.ShortDateFormat, level);
                else Expand(s_.LongDateFormat, level);
                break;
            case 'm':
                if (minuteHere) PutNumber(dt_.minute, run == 1 ? 1 : 2);
                else if (run <= 2) PutNumber(dt_.month, static_cast<int>(run));
                else if (run == 3) Put(s_.ShortMonthNames[dt_.month - 1]);
                else Put(s_.LongMonthNames[dt_.month - 1]);
                break;
            case 'y':
                if (run <= 2) PutNumber(std::abs(dt_.year) % 100, 2);
                else PutNumber(dt_.year, 4);
                break;
            case 'h': {
                int hour = dt_.hour;
                if (markerSeen || MarkerAhead(p, i + run)) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                PutNumber(hour, run == 1 ? 1 : 2);
                afterHour = true;
                break;
            }
            case 'n':
                PutNumber(dt_.minute, run == 1 ? 1 : 2);
                break;
            case 's':
                PutNumber(dt_.second, run == 1 ? 1 : 2);
                break;
            case 't':
                Expand(run == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, level);
                break;
            case 'c':
                if (level < 2) {
                    Format(s_.ShortDateFormat, level + 1);
                    if (dt_.hour != 0 || dt_.minute != 0 || dt_.second != 0) {
                        Put(" ", 1);
                        Format(s_.LongTimeFormat, level + 1);
                    }
                }
                break;
            default:
                Put(p.data() + i, run);
                break;
            }
            i += run;
        }
    }

    void CopyTo(std::string& out) const { out.append(buf_, len_); }

private:
    // Whether the first "a" after an hour item, outside quotes and before any
    // further "h", begins a marker.
    bool MarkerAhead(std::string_view p, size_t from) const {
        size_t i = from;
        while (i < p.size()) {
            char c = p[i];
            if (IsLeadByte(s_.CodePage, static_cast<unsigned char>(c)) && i + 1 < p.size()) {
                i += 2;
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) return false;
                i = close + 1;
                continue;
            }
            char l = Lower(c);
            if (l == 'h') return false;
            if (l == 'a') return MarkerAt(p, i) != Marker::None;
            ++i;
        }
        return false;
    }

    // Patterns nest two levels deep; a third gives nothing.
    void Expand(std::string_view pattern, int level) {
        if (level < 2) Format(pattern, level + 1);
    }

    void Put(const char* text, size_t n) {
        n = std::min(n, static_cast<size_t>(kMaxDateTimeText - len_));
        std::memcpy(buf_ + len_, text, n);
        len_ += static_cast<int>(n);
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    // A double-byte character goes in whole or not at all.
    void PutWhole(const char* text, size_t n) {
        if (len_ + static_cast<int>(n) <= kMaxDateTimeText) Put(text, n);
        else len_ = kMaxDateTimeText;
    }
    void PutNumber(int value, int minDigits) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        (void)ec;
        for (int pad = minDigits - static_cast<int>(end - digits); pad > 0; --pad) Put("0", 1);
        Put(digits, end - digits);
    }

    const TDecoded& dt_;
    const TFormatSettings& s_;
    char buf_[kMaxDateTimeText];
    int len_ = 0;
};

} // namespace

void AppendDateTime(std::string& out, std::string_view pattern, TDateTime value,
                    const TFormatSettings& settings) {
    TDecoded dt;
    if (!Decode(value, dt)) return;
    TDateFormatter f(dt, settings);
    f.Format(pattern, 1);
    f.CopyTo(out);
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    std::string out;
    AppendDateTime(out, pattern, value, settings);
    return out;
}

// ---- value texts ----

void AppendValueText(std::string& out, const TField& field, const TFormatSettings& settings) {
    const size_t size = static_cast<size_t>(std::max(0, field.Size()));
    if (field.DataType() == ftBytes) {
        // Always Size bytes. A null bytes field gives Size spaces, so that its
        // cell is blank like every other null cell.
        if (field.IsNull()) {
            out.append(size, ' ');
        } else {
            std::string_view bytes = field.AsBytes().substr(0, size);
            out.append(bytes);
            out.append(size - bytes.size(), '\0');
        }
        return;
    }
    if (field.IsNull()) return;
    switch (field.DataType()) {
    case ftString: {
        std::string_view text = field.AsBytes().substr(0, size);
        out.append(text.substr(0, text.find('\0')));
        break;
    }
    case ftSmallint:
        AppendInteger(out, static_cast<std::int16_t>(field.AsInteger()));
        break;
    case ftWord:
        AppendInteger(out, static_cast<std::uint16_t>(field.AsInteger()));
        break;
    case ftInteger:
    case ftAutoInc:
        AppendInteger(out, field.AsInteger());
        break;
    case ftFloat:
        AppendFloatText(out, field.AsFloat(), settings);
        break;
    case ftDate:
        AppendDateTime(out, settings.ShortDateFormat, field.AsDateTime(), settings);
        break;
    case ftTime:
        AppendDateTime(out, settings.LongTimeFormat, field.AsDateTime(), settings);
        break;
    case ftDateTime:
        AppendDateTime(out, "c", field.AsDateTime(), settings);
        break;
    default:
        break;
    }
}

std::string ValueText(const TField& field, const TFormatSettings& settings) {
    std::string out;
    AppendValueText(out, field, settings);
    return out;
}

} // namespace dorvek
