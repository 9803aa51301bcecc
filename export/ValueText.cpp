#include "ValueText.h"

#include "DigitPairs.h"
#include "FloatText.h"

#include <algorithm>

namespace dorvek {

void AppendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    char* const end = buf + sizeof buf;
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Nearly every value has 32 bits, where the steps are cheaper.
    char* begin = magnitude <= 0xFFFFFFFFu ? DigitsBefore(end, static_cast<std::uint32_t>(magnitude))
                                           : DigitsBefore(end, magnitude);
    if (value < 0) *--begin = '-';
    out.append(begin, static_cast<size_t>(end - begin));
}

TValueFormatter::TValueFormatter(const TFormatSettings& settings)
    : settings_(settings),
      shortDate_(settings.ShortDateFormat, settings),
      longTime_(settings.LongTimeFormat, settings),
      dateTime_("c", settings) {}

void TValueFormatter::Append(std::string& out, const TField& field) const {
    if (field.IsNull()) return;
    switch (field.DataType()) {
    case ftString: {
        const size_t size = static_cast<size_t>(std::max(0, field.Size()));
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
        AppendFloatText(out, field.AsFloat(), settings_);
        break;
    case ftDate:
        shortDate_.Append(out, field.AsDateTime());
        break;
    case ftTime:
        longTime_.Append(out, field.AsDateTime());
        break;
    case ftDateTime:
        dateTime_.Append(out, field.AsDateTime());
        break;
    case ftBytes: {
        // Always Size bytes.
        const size_t size = static_cast<size_t>(std::max(0, field.Size()));
        std::string_view bytes = field.AsBytes().substr(0, size);
        out.append(bytes);
        out.append(size - bytes.size(), '\0');
        break;
    }
    default:
        break;
    }
}

} // namespace dorvek
