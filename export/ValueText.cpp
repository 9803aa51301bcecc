#include "ValueText.h"

#include "DigitPairs.h"
#include "FloatText.h"

#include <algorithm>
#include <cstring>

namespace dorvek {

char* WriteInteger(char* out, std::int64_t value) {
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0) *out++ = '-';
    // Nearly every value has 32 bits.
    if (magnitude <= 0xFFFFFFFFu) return WriteDigits(out, static_cast<std::uint32_t>(magnitude));
    char digits[20];
    char* const end = digits + sizeof digits;
    const char* begin = DigitsBefore(end, magnitude);
    std::memcpy(out, begin, static_cast<size_t>(end - begin));
    return out + (end - begin);
}

void AppendInteger(std::string& out, std::int64_t value) {
    char text[kMaxIntegerText];
    out.append(text, static_cast<size_t>(WriteInteger(text, value) - text));
}

TValueFormatter::TValueFormatter(const TFormatSettings& settings)
    : settings_(settings),
      shortDate_(settings.ShortDateFormat, settings),
      longTime_(settings.LongTimeFormat, settings),
      dateTime_("c", settings),
      bounded_(std::max(kMaxBoundedValueText, FloatTextRoom(settings))) {}

template <TFieldType Type>
char* TValueFormatter::WriteValue(const TValueFormatter& values, char* out, const TField& field) {
    if constexpr (Type == ftSmallint || Type == ftWord || Type == ftInteger || Type == ftAutoInc) {
        std::int32_t value;
        if (!field.GetInteger(value)) return out;
        if constexpr (Type == ftSmallint) return WriteInteger(out, static_cast<std::int16_t>(value));
        else if constexpr (Type == ftWord) return WriteInteger(out, static_cast<std::uint16_t>(value));
        else return WriteInteger(out, value);
    } else if constexpr (Type == ftFloat) {
        double value;
        if (!field.GetFloat(value)) return out;
        return WriteFloatText(out, value, values.settings_);
    } else if constexpr (Type == ftDate || Type == ftTime || Type == ftDateTime) {
        TDateTime value;
        if (!field.GetDateTime(value)) return out;
        if constexpr (Type == ftDate) return values.shortDate_.Write(out, value);
        else if constexpr (Type == ftTime) return values.longTime_.Write(out, value);
        else return values.dateTime_.Write(out, value);
    } else if constexpr (Type == ftBytes) {
        // Always Size bytes.
        std::string_view bytes;
        if (!field.GetBytes(bytes)) return out;
        const auto size = static_cast<std::size_t>(std::max(0, field.Size()));
        bytes = bytes.substr(0, size);
        std::memcpy(out, bytes.data(), bytes.size());
        std::memset(out + bytes.size(), 0, size - bytes.size());
        return out + size;
    } else {
        (void)values;
        (void)field;
        return out;
    }
}

TValueFormatter::TWriter TValueFormatter::WriterFor(TFieldType type) {
    switch (type) {
    case ftString: return nullptr;
    case ftSmallint: return &WriteValue<ftSmallint>;
    case ftWord: return &WriteValue<ftWord>;
    case ftInteger: return &WriteValue<ftInteger>;
    case ftAutoInc: return &WriteValue<ftAutoInc>;
    case ftFloat: return &WriteValue<ftFloat>;
    case ftDate: return &WriteValue<ftDate>;
    case ftTime: return &WriteValue<ftTime>;
    case ftDateTime: return &WriteValue<ftDateTime>;
    case ftBytes: return &WriteValue<ftBytes>;
    default: return &WriteValue<ftUnknown>;
    }
}

std::size_t TValueFormatter::Room(const TField& field) const {
    const TFieldType type = field.DataType();
    // A string's converted text is usually at most Size bytes, but can be
    // longer (two bytes for one in a double-byte code page).
    if (type == ftString || type == ftBytes) return static_cast<std::size_t>(std::max(0, field.Size()));
    return bounded_;
}

void TValueFormatter::Append(std::string& out, const TField& field) const {
    if (field.DataType() == ftString) {
        std::string_view text; // it ends before a zero byte
        if (field.GetBytes(text)) out.append(text);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + Room(field));
    char* const start = out.data() + at;
    out.resize(at + static_cast<std::size_t>(WriterFor(field.DataType())(*this, start, field) - start));
}

} // namespace dorvek
