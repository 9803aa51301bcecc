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
// The shortest text that reads back as the same double, as std::to_chars
// writes it ("1.34", "1e+16", "-0"); "inf", "-inf" and "nan" (never "-nan").
// At most kMaxShortCsvText bytes at out; returns the end.
char* WriteCsvFloat(char* out, double value);
// A day number (0001-01-01 = 1 ... 9999-12-31 = 3652059) as YYYY-MM-DD;
// nothing for a day outside those.
char* WriteCsvDate(char* out, std::int32_t day);
void AppendCsvDate(std::string& out, std::int32_t day);
// The same texts at out, which has room for 10 and 12 bytes; they return the end.
char* WriteCsvDate(char* out, std::int32_t day);
char* WriteCsvTime(char* out, std::int32_t msOfDay);
// Milliseconds of the day as HH:MM:SS, then .mmm when they are not a whole
// second; nothing outside 0 ... 86399999.
char* WriteCsvTime(char* out, std::int32_t msOfDay);
void AppendCsvTime(std::string& out, std::int32_t msOfDay);
// YYYY-MM-DD HH:MM:SS[.mmm].
char* WriteCsvTimestamp(char* out, std::int32_t day, std::int32_t msOfDay);
void AppendHex(std::string& out, std::string_view bytes);
void AppendBase64(std::string& out, std::string_view bytes);

// The longest text of the short kinds below (integers, logical values,
// floats, dates, times, time stamps).
inline constexpr std::size_t kMaxShortCsvText = 32;

// The kinds of csv text, one per kind of typed value; Bytes are always
// hexadecimal (Bytes fields), Binary as TBinaryText says (BLOB, OLE, graphic).
enum class TCsvText : std::uint8_t {
    Blank, Integer, Boolean, Float, Decimal, Date, Time, Timestamp, Text, Bytes, Binary,
};
inline constexpr std::size_t kCsvTextKinds = 11;

// The csv text of the field's value in the current record appended to out,
// unquoted, and its kind. Blank, appending nothing, for a blank value: a
// null value, a text that is empty up to its first zero byte, a type without
// a value text. An omitted binary value is not blank: Binary with nothing
// appended.
TCsvText AppendCsvValue(std::string& out, const TField& field, TBinaryText binary);

// The bytes every text of a kind is made of (never a leading or trailing
// space), so that a layout knows the cells that can never need quotes;
// nullptr for the kinds whose texts may hold any byte (texts, and the
// decimal text of a BCD value from any table source).
const char* CsvTextBytes(TCsvText kind, TBinaryText binary);

} // namespace dorvek
