#include "CsvValueText.h"

#include "Calendar.h"
#include "DigitPairs.h"
#include "ValueText.h"
#include "engine/ParadoxFormat.h"
#include "engine/TypedValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dorvek {

using paradox::kLastDay;
using paradox::kMsPerDay;

void AppendCsvInteger(std::string& out, std::int64_t value) {
    char text[kMaxIntegerText];
    out.append(text, WriteInteger(text, value));
}

char* WriteCsvFloat(char* out, double value) {
    if (std::isnan(value)) return std::copy_n("nan", 3, out);
    return WriteShortestFloat(out, value);
}

char* WriteCsvDate(char* out, std::int32_t day) {
    if (day < 1 || day > kLastDay) return out;
    // 1 March of year 0 is 306 days before day 1.
    const TCivilDate date = CivilDate(static_cast<std::uint32_t>(day) + 305);
    FourDigits(static_cast<std::uint32_t>(date.year), out);
    out[4] = '-';
    std::memcpy(out + 5, kDigitPairs + 2 * date.month, 2);
    out[7] = '-';
    std::memcpy(out + 8, kDigitPairs + 2 * date.day, 2);
    return out + 10;
}

void AppendCsvDate(std::string& out, std::int32_t day) {
    char text[10];
    out.append(text, WriteCsvDate(text, day));
}

char* WriteCsvTime(char* out, std::int32_t msOfDay) {
    if (msOfDay < 0 || msOfDay >= kMsPerDay) return out;
    const unsigned ms = static_cast<unsigned>(msOfDay);
    const unsigned seconds = ms / 1000, fraction = ms % 1000;
    std::memcpy(out, kDigitPairs + 2 * (seconds / 3600), 2);
    out[2] = ':';
    std::memcpy(out + 3, kDigitPairs + 2 * (seconds / 60 % 60), 2);
    out[5] = ':';
    std::memcpy(out + 6, kDigitPairs + 2 * (seconds % 60), 2);
    if (fraction == 0) return out + 8;
    out[8] = '.';
    out[9] = static_cast<char>('0' + fraction / 100);
    std::memcpy(out + 10, kDigitPairs + 2 * (fraction % 100), 2);
    return out + 12;
}

void AppendCsvTime(std::string& out, std::int32_t msOfDay) {
    char text[12];
    out.append(text, WriteCsvTime(text, msOfDay));
}

char* WriteCsvTimestamp(char* out, std::int32_t day, std::int32_t msOfDay) {
    out = WriteCsvDate(out, day);
    *out++ = ' ';
    return WriteCsvTime(out, msOfDay);
}

void AppendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out[at++] = kDigits[b >> 4];
        out[at++] = kDigits[b & 0xF];
    }
}

void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t at = out.size();
    out.resize(at + (n + 2) / 3 * 4);
    for (; n >= 3; n -= 3, p += 3) {
        const std::uint32_t v = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        out[at++] = kAlphabet[v >> 18];
        out[at++] = kAlphabet[v >> 12 & 63];
        out[at++] = kAlphabet[v >> 6 & 63];
        out[at++] = kAlphabet[v & 63];
    }
    if (n) {
        const std::uint32_t v = std::uint32_t(p[0]) << 16 | (n == 2 ? std::uint32_t(p[1]) << 8 : 0);
        out[at++] = kAlphabet[v >> 18];
        out[at++] = kAlphabet[v >> 12 & 63];
        out[at++] = n == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out[at++] = '=';
    }
}

namespace {

// A value's csv text appended to a string.
struct TAppendedCsv {
    std::string& out;
    TBinaryText binary;
    TCsvText kind = TCsvText::Blank;

    template <typename TWrite>
    void Short(TCsvText k, TWrite write) {
        char text[kMaxShortCsvText];
        out.append(text, write(text));
        kind = k;
    }
    void Null() {}
    void Integer(std::int64_t v) { Short(TCsvText::Integer, [&](char* p) { return WriteInteger(p, v); }); }
    void Boolean(bool v) {
        out += v ? "true" : "false";
        kind = TCsvText::Boolean;
    }
    void Float(double v) { Short(TCsvText::Float, [&](char* p) { return WriteCsvFloat(p, v); }); }
    void Date(std::int32_t day) { Short(TCsvText::Date, [&](char* p) { return WriteCsvDate(p, day); }); }
    void Time(std::int32_t ms) { Short(TCsvText::Time, [&](char* p) { return WriteCsvTime(p, ms); }); }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        Short(TCsvText::Timestamp, [&](char* p) { return WriteCsvTimestamp(p, day, ms); });
    }
    void Decimal(std::string_view exact) {
        out.append(exact);
        kind = TCsvText::Decimal;
    }
    void Text(std::string_view text) {
        out.append(text);
        kind = TCsvText::Text;
    }
    void Bytes(std::string_view bytes, TFieldType type) {
        if (type == ftBytes || type == ftVarBytes) {
            AppendHex(out, bytes);
            kind = TCsvText::Bytes;
            return;
        }
        switch (binary) {
        case TBinaryText::Hex: AppendHex(out, bytes); break;
        case TBinaryText::Base64: AppendBase64(out, bytes); break;
        case TBinaryText::Omit: break;
        }
        kind = TCsvText::Binary;
    }
};

} // namespace

TCsvText AppendCsvValue(std::string& out, const TField& field, TBinaryText binary) {
    TAppendedCsv text{out, binary};
    VisitValue(field, text);
    return text.kind;
}

const char* CsvTextBytes(TCsvText kind, TBinaryText binary) {
    switch (kind) {
    case TCsvText::Blank: return "";
    case TCsvText::Integer: case TCsvText::Date: return "-0123456789";
    case TCsvText::Boolean: return "aeflrstu";
    case TCsvText::Float: return "+-.0123456789aefin"; // "1e+16", "-inf", "nan"
    case TCsvText::Time: return ".0123456789:";
    case TCsvText::Timestamp: return " -.0123456789:"; // the space only inside
    case TCsvText::Bytes: return "0123456789abcdef";
    case TCsvText::Binary:
        switch (binary) {
        case TBinaryText::Hex: return "0123456789abcdef";
        case TBinaryText::Base64: return "+/0123456789=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        case TBinaryText::Omit: return "";
        }
        return nullptr;
    case TCsvText::Decimal: case TCsvText::Text: return nullptr;
    }
    return nullptr;
}

} // namespace dorvek
