#include "ValueText.h"

#include "DigitPairs.h"
#include "FloatText.h"
#include "engine/TypedValue.h"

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

char* TValueFormatter::Bytes(char* out, std::string_view bytes, std::size_t size) {
    bytes = bytes.substr(0, size);
    std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), 0, size - bytes.size());
    return out + size;
}

std::size_t TValueFormatter::Room(const TField& field) const {
    const TFieldType type = field.DataType();
    // A string's converted text is usually at most Size bytes, but can be
    // longer (two bytes for one in a double-byte code page).
    if (type == ftString || type == ftBytes) return static_cast<std::size_t>(std::max(0, field.Size()));
    return bounded_;
}

namespace {

// A value's text appended to a string.
struct TAppendedText {
    const TValueFormatter& values;
    std::string& out;
    std::size_t room;
    std::size_t size; // a bytes field's

    template <typename TWrite>
    void Put(TWrite write) {
        const std::size_t at = out.size();
        out.resize(at + room);
        char* const start = out.data() + at;
        out.resize(at + static_cast<std::size_t>(write(start) - start));
    }
    void Null() {}
    void Integer(std::int64_t v) { Put([&](char* p) { return values.Integer(p, v); }); }
    void Float(double v) { Put([&](char* p) { return values.Float(p, v); }); }
    void Date(std::int32_t day) { Put([&](char* p) { return values.Date(p, day); }); }
    void Time(std::int32_t ms) { Put([&](char* p) { return values.Time(p, ms); }); }
    void Timestamp(std::int32_t day, std::int32_t ms) { Put([&](char* p) { return values.Timestamp(p, day, ms); }); }
    void Text(std::string_view text) { out.append(text); }
    void Bytes(std::string_view bytes, TFieldType) { Put([&](char* p) { return TValueFormatter::Bytes(p, bytes, size); }); }
    // No type with a value text gives these.
    void Boolean(bool) {}
    void Decimal(std::string_view) {}
};

} // namespace

void TValueFormatter::Append(std::string& out, const TField& field) const {
    if (!HasValueText(field.DataType())) return;
    TAppendedText text{*this, out, Room(field), static_cast<std::size_t>(std::max(0, field.Size()))};
    VisitValue(field, text);
}

} // namespace dorvek
