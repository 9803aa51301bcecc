#pragma once
// The text of a field's value: integers, the general number format, the date
// and time patterns, stored texts and bytes. Which fields get a cell, and what
// a blank cell holds, is the layout's to say.

#include "DatePattern.h"
#include "FloatText.h"
#include "FormatSettings.h"
#include "engine/Fields.h"

#include <cstdint>
#include <string>

namespace dorvek {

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
    const TFormatSettings& Settings() const { return settings_; }

private:
    const TFormatSettings& settings_;
    TDatePattern shortDate_, longTime_, dateTime_;
};

} // namespace dorvek
