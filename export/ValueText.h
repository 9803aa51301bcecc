#pragma once
// The text of a field's value: integers, the general number format, the date
// and time patterns, stored texts and bytes. Which fields get a cell, and what
// a blank cell holds, is the layout's to say.

#include "DatePattern.h"
#include "FloatText.h"
#include "FormatSettings.h"
#include "engine/Fields.h"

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
// outlive it.
class TValueFormatter {
public:
    explicit TValueFormatter(const TFormatSettings& settings);
    // The value text of the field in the current record; empty for a null
    // value and for the types without a value text here (logical, money, BCD,
    // variable bytes, large objects).
    void Append(std::string& out, const TField& field) const;

    // The same text for the fields of one type, chosen once for a column:
    // written at out, which has room for Room(field) bytes; returns its end.
    // Strings have none (nullptr): their converted text has no fixed bound,
    // and GetBytes gives it whole.
    using TWriter = char* (*)(const TValueFormatter& values, char* out, const TField& field);
    static TWriter WriterFor(TFieldType type);
    // A bytes field's text is exactly Size bytes; every other text but a
    // string's fits in kMaxBoundedValueText, or the room of a float text with
    // a long decimal separator. For a string, the room it usually needs: Size.
    std::size_t Room(const TField& field) const;

    const TFormatSettings& Settings() const { return settings_; }

private:
    template <TFieldType Type>
    static char* WriteValue(const TValueFormatter& values, char* out, const TField& field);

    const TFormatSettings& settings_;
    TDatePattern shortDate_, longTime_, dateTime_;
    std::size_t bounded_; // the room of every text but a string's or a bytes field's
};

} // namespace dorvek
