#pragma once
// The text of a field's value in the output file: integers, the general number
// format, the date and time pattern language, stored texts and bytes.

#include "FormatSettings.h"
#include "engine/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek {

// The field types that get a column in the output file.
constexpr bool IsExportable(TFieldType type) {
    switch (type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftFloat:
    case ftDate: case ftTime: case ftDateTime: case ftBytes: case ftAutoInc:
        return true;
    default:
        return false;
    }
}

// True when the byte begins a double-byte character in the code page
// (932, 936, 949 and 950; every other code page we use is single-byte).
bool IsLeadByte(int codePage, unsigned char byte);

void AppendInteger(std::string& out, std::int64_t value);

// The general number format with 15 significant digits: fixed notation for
// exponents -3 to 15, else scientific ("1.5E20"); "0", "INF", "NAN" unsigned.
void AppendFloatText(std::string& out, double value, const TFormatSettings& settings);
std::string FloatToText(double value, const TFormatSettings& settings);

// At most 256 bytes. A value outside 1 January 1 to 31 December 9999 (or not
// a number) gives empty text.
void AppendDateTime(std::string& out, std::string_view pattern, TDateTime value,
                    const TFormatSettings& settings);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings);

// The value text of the field in the current record; empty for a null value
// and for types that get no column.
void AppendValueText(std::string& out, const TField& field, const TFormatSettings& settings);
std::string ValueText(const TField& field, const TFormatSettings& settings);

} // namespace dorvek
