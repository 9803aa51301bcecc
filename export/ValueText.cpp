#include "ValueText.h"

#include "DigitPairs.h"
#include "FloatText.h"

#include <algorithm>
#include <cstring>

namespace dorvek {

char* WriteInteger(char* out, std::int64_t value) {
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0) *out++ = '-';
    if (magnitude < 10) {
        *out = static_cast<char>('0' + magnitude);
        return out + 1;
    }
    if (magnitude <= 0xFFFFFFFFu) {
        // Nearly every value: the count of digits from the bit length, then
        // the digits from the end, two per step.
        static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                                    100000, 1000000, 10000000, 100000000, 1000000000};
        const auto v = static_cast<std::uint32_t>(magnitude);
        const int guess = (32 - __builtin_clz(v)) * 1233 >> 12;
        char* const end = out + guess + (v >= kPowers[guess]);
        DigitsBefore(end, v);
        return end;
    }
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
      dateTime_("c", settings) {}

char* TValueFormatter::Write(char* out, std::size_t room, const TField& field) const {
    const TFieldType type = field.DataType();
    if (type != ftString && type != ftBytes && room < kMaxBoundedValueText) return nullptr;
    if (field.IsNull()) return out;
    switch (type) {
    case ftString: {
        const size_t size = static_cast<size_t>(std::max(0, field.Size()));
        std::string_view text = field.AsBytes().substr(0, size);
        text = text.substr(0, text.find('\0'));
        if (text.size() > room) return nullptr;
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    case ftSmallint:
        return WriteInteger(out, static_cast<std::int16_t>(field.AsInteger()));
    case ftWord:
        return WriteInteger(out, static_cast<std::uint16_t>(field.AsInteger()));
    case ftInteger:
    case ftAutoInc:
        return WriteInteger(out, field.AsInteger());
    case ftFloat:
        return WriteFloatText(out, field.AsFloat(), settings_);
    case ftDate:
        return shortDate_.Write(out, field.AsDateTime());
    case ftTime:
        return longTime_.Write(out, field.AsDateTime());
    case ftDateTime:
        return dateTime_.Write(out, field.AsDateTime());
    case ftBytes: {
        // Always Size bytes.
        const size_t size = static_cast<size_t>(std::max(0, field.Size()));
        if (size > room) return nullptr;
        std::string_view bytes = field.AsBytes().substr(0, size);
        std::memcpy(out, bytes.data(), bytes.size());
        std::memset(out + bytes.size(), 0, size - bytes.size());
        return out + size;
    }
    default:
        return out;
    }
}

void TValueFormatter::Append(std::string& out, const TField& field) const {
    char text[kMaxBoundedValueText];
    if (char* end = Write(text, sizeof text, field)) {
        out.append(text, static_cast<size_t>(end - text));
        return;
    }
    // A long text: as much room as it takes.
    std::string room(2 * sizeof text, '\0');
    char* end;
    while (!(end = Write(room.data(), room.size(), field))) room.resize(2 * room.size());
    out.append(room.data(), static_cast<size_t>(end - room.data()));
}

} // namespace dorvek
