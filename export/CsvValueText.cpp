#include "CsvValueText.h"

#include "Calendar.h"
#include "DigitPairs.h"
#include "ValueText.h"
#include "engine/ParadoxFormat.h"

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

// The shortest text that reads back as the same double, as std::to_chars
// writes it ("1.34", "1e+16", "-0"); "inf", "-inf" and "nan" (never "-nan").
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

bool IsShortCsvType(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftBoolean: case ftFloat: case ftCurrency:
    case ftDate: case ftTime: case ftDateTime:
        return true;
    default:
        return false;
    }
}

// Each case asks for the value and whether there is one in one call where
// the field has one.
char* WriteShortCsvValue(char* out, const TField& field) {
    switch (field.DataType()) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc: {
        std::int32_t value;
        if (!field.GetInteger(value)) return nullptr;
        if (field.DataType() == ftSmallint) return WriteInteger(out, static_cast<std::int16_t>(value));
        if (field.DataType() == ftWord) return WriteInteger(out, static_cast<std::uint16_t>(value));
        return WriteInteger(out, value);
    }
    case ftBoolean:
        if (field.IsNull()) return nullptr;
        return field.AsBoolean() ? std::copy_n("true", 4, out) : std::copy_n("false", 5, out);
    case ftFloat:
    case ftCurrency: {
        double value;
        if (!field.GetFloat(value)) return nullptr;
        return WriteCsvFloat(out, value);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        std::int32_t day = 0, ms = 0;
        if (!field.AsDayAndMs(day, ms)) return nullptr; // false for a null value too
        if (field.DataType() != ftTime) out = WriteCsvDate(out, day);
        if (field.DataType() == ftDateTime) *out++ = ' ';
        if (field.DataType() != ftDate) out = WriteCsvTime(out, ms);
        return out;
    }
    default:
        return nullptr;
    }
}

bool AppendCsvValue(std::string& out, const TField& field, TBinaryText binary) {
    if (IsShortCsvType(field.DataType())) {
        char text[kMaxShortCsvText];
        char* end = WriteShortCsvValue(text, field);
        if (!end) return false;
        out.append(text, end);
        return true;
    }
    switch (field.DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo: {
        std::string_view text; // up to its first zero byte
        if (!field.GetBytes(text)) return false;
        // Paradox has no empty text apart from blank.
        if (text.empty()) return false;
        out.append(text);
        return true;
    }
    case ftBCD: {
        if (field.IsNull()) return false;
        std::string_view exact = field.AsExactDecimal();
        // A table source without the exact digits still has its decimal text.
        if (exact.empty()) exact = field.AsBytes();
        if (exact.empty()) return false;
        out.append(exact);
        return true;
    }
    case ftBytes:
    case ftVarBytes: {
        std::string_view bytes;
        if (!field.GetBytes(bytes)) return false;
        AppendHex(out, bytes);
        return true;
    }
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        if (field.IsNull()) return false;
        switch (binary) {
        case TBinaryText::Hex: AppendHex(out, field.AsBytes()); break;
        case TBinaryText::Base64: AppendBase64(out, field.AsBytes()); break;
        case TBinaryText::Omit: break;
        }
        return true;
    default:
        return false;
    }
}

const char* CsvTextBytes(TFieldType type, TBinaryText binary) {
    switch (type) {
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftDate: return "-0123456789";
    case ftBoolean: return "aeflrstu";
    case ftFloat: case ftCurrency: return "+-.0123456789aefin"; // "1e+16", "-inf", "nan"
    case ftTime: return ".0123456789:";
    case ftDateTime: return " -.0123456789:"; // the space only inside
    case ftBytes: case ftVarBytes: return "0123456789abcdef";
    case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
        switch (binary) {
        case TBinaryText::Hex: return "0123456789abcdef";
        case TBinaryText::Base64: return "+/0123456789=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        case TBinaryText::Omit: return "";
        }
        return nullptr;
    case ftUnknown: case ftCursor: return "";
    default: return nullptr; // texts, and the decimal text of a BCD value from any table source
    }
}

} // namespace dorvek
