#pragma once
// The value texts of the standard csv layout: one fixed text per type, the same
// on every machine (no locale is consulted).

#include "engine/Fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek {

// How BLOB, OLE and graphic values are written.
enum class TBinaryText {
    Hex,    // lowercase, two digits a byte
    Base64, // RFC 4648, with padding, on one line
    Omit,   // an empty cell
};

void AppendCsvInteger(std::string& out, std::int64_t value);
// A day number (0001-01-01 = 1 ... 9999-12-31 = 3652059) as YYYY-MM-DD;
// nothing for a day outside those.
void AppendCsvDate(std::string& out, std::int32_t day);
// Milliseconds of the day as HH:MM:SS, then .mmm when they are not a whole
// second; nothing outside 0 ... 86399999.
void AppendCsvTime(std::string& out, std::int32_t msOfDay);
void AppendHex(std::string& out, std::string_view bytes);
void AppendBase64(std::string& out, std::string_view bytes);

// The longest text of the short types below.
inline constexpr std::size_t kMaxShortCsvText = 32;

// The integer, logical, number, date and time types: their texts are short.
bool IsShortCsvType(TFieldType type);
// The csv text of the value of a field of a short type at out, which has room
// for kMaxShortCsvText bytes; returns its end, or nullptr (nothing written)
// when the value is blank.
char* WriteShortCsvValue(char* out, const TField& field);

// The csv text of the field's value in the current record, unquoted. Returns
// false, appending nothing, when the value is blank: a null value, a text that
// is empty up to its first zero byte, a type without a value text. An omitted
// binary value is not blank: true with nothing appended.
bool AppendCsvValue(std::string& out, const TField& field, TBinaryText binary);

// The bytes the csv texts of a type are made of (never a leading or trailing
// space), so that a layout knows the cells that can never need quotes;
// nullptr for the types whose texts may hold any byte.
const char* CsvTextBytes(TFieldType type, TBinaryText binary);

} // namespace dorvek
