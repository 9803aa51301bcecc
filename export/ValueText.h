#pragma once
// The text of a field's value: integers, the general number format, the date
// and time patterns, stored texts and bytes. Which fields get a cell, and what
// a blank cell holds, is the layout's to say.

#include "DatePattern.h"
#include "FloatText.h"
#include "FormatSettings.h"
#include "engine/Fields.h"
#include "engine/ParadoxFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dorvek {

// The longest texts: the room the writers below need. Only strings and
// bytes can be longer than kMaxBoundedValueText.
inline constexpr std::size_t kMaxIntegerText = 20;
inline constexpr std::size_t kMaxBoundedValueText = 264;
static_assert(kMaxBoundedValueText >= kMaxDateText && kMaxBoundedValueText >= kMaxFloatText);

// WriteInteger puts the text at out and returns its end.
char* WriteInteger(char* out, std::int64_t value);
void AppendInteger(std::string& out, std::int64_t value);

// The value texts of one run, with the patterns read once. The settings must
// outlive it. The writers put a text at out and return its end; out has room
// for Room(field) bytes.
class TValueFormatter {
public:
    explicit TValueFormatter(const TFormatSettings& settings);

    char* Integer(char* out, std::int64_t value) const { return WriteInteger(out, value); }
    char* Float(char* out, double value) const { return WriteFloatText(out, value, settings_); }
    char* Date(char* out, std::int32_t day) const { return shortDate_.Write(out, paradox::ToDateTime(day, 0)); }
    char* Time(char* out, std::int32_t msOfDay) const {
        return longTime_.Write(out, msOfDay / static_cast<double>(paradox::kMsPerDay));
    }
    char* Timestamp(char* out, std::int32_t day, std::int32_t msOfDay) const {
        return dateTime_.Write(out, paradox::ToDateTime(day, msOfDay));
    }
    // A bytes field's text: always size bytes, the stored ones and zeros after them.
    static char* Bytes(char* out, std::string_view bytes, std::size_t size);

    // The value text of the field in the current record; empty for a null
    // value and for the types without a value text (HasValueText).
    void Append(std::string& out, const TField& field) const;

    // A bytes field's text is exactly Size bytes; every other text but a
    // string's fits in kMaxBoundedValueText, or the room of a float text with
    // a long decimal separator. For a string, the room it usually needs: Size
    // (its converted text has no fixed bound).
    std::size_t Room(const TField& field) const;

    const TFormatSettings& Settings() const { return settings_; }

private:
    const TFormatSettings& settings_;
    TDatePattern shortDate_, longTime_, dateTime_;
    std::size_t bounded_; // the room of every text but a string's or a bytes field's
};

// The field types with a value text here: strings, integers, numbers, dates,
// times, time stamps and bytes.
constexpr bool HasValueText(TFieldType type) {
    switch (type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftFloat:
    case ftDate: case ftTime: case ftDateTime: case ftBytes: case ftAutoInc:
        return true;
    default:
        return false;
    }
}

} // namespace dorvek
