#pragma once
// What an Excel workbook allows and how our values fit into it: the number
// formats of dates and times, day serials, the text of a cell and the names
// of sheets. No library here; the workbook sink (XlsxSink) writes what these
// give.

#include "FormatSettings.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace dorvek {

// A sheet's rows, the header row among them.
inline constexpr std::uint32_t kXlsxSheetRows = 1048576;
// The characters of a cell's text, counted as Excel counts them (UTF-16 units).
inline constexpr std::size_t kXlsxTextLimit = 32767;
inline constexpr std::size_t kXlsxSheetNameLimit = 31;
// The day number (0001-01-01 = 1) of 1900-03-01, the first day Excel's
// calendar gets right: before it Excel counts a 29 February 1900 that never was.
inline constexpr std::int32_t kXlsxFirstDay = 693594 + 61;

// Number format codes in Excel's own language (UTF-8) and the characters of
// the longest text each shows, for the column's width.
struct TXlsxDateFormats {
    std::string Date, Time, Timestamp;
    int DateWidth = 0, TimeWidth = 0, TimestampWidth = 0;
};

// True for the settings of the C locale, which gives no items: every setting
// but the code page is the default one.
bool IsCLocaleSettings(const TFormatSettings& settings);

// The formats of the padded layout's texts: the short date pattern for
// dates, the long time pattern for times and both ("c") for timestamps, in
// Excel's language. Excel has no way to leave out a timestamp's time at
// midnight, so its time always shows. The C locale gets ISO forms
// (yyyy-mm-dd, hh:mm:ss).
TXlsxDateFormats XlsxDateFormats(const TFormatSettings& settings);

// One pattern of the date and time pattern language in Excel's language.
// Literal texts are escaped, so that Excel shows them as they are (also the
// separators, which Excel would otherwise take from the machine that opens
// the file). width, when given, gets the characters of its longest text.
std::string XlsxFormatCode(std::string_view pattern, const TFormatSettings& settings, int* width = nullptr);

// Excel's serial number of a day and the milliseconds of it: days since
// 1899-12-30 and the fraction of the day. Right from kXlsxFirstDay on.
inline double XlsxSerial(std::int32_t day, std::int32_t msOfDay) {
    return static_cast<double>(day - 693594) + static_cast<double>(msOfDay) / 86400000.0;
}

// The text of a string cell as the workbook keeps it, appended to out:
// - CR LF becomes LF, the line break of a cell in Excel (a lone CR stays; the
//   file keeps it as _x000D_);
// - a text that reads like the file's escape of a character ("_x000D_") gets
//   its "_" escaped as "_x005F_", so that Excel shows it as it is;
// - it is cut, never inside a character, where it would pass
//   kXlsxTextLimit characters (the escapes counted as written).
// Returns the characters (code points) of the whole text with its line
// breaks made LF when it had to be cut, else 0.
std::size_t AppendXlsxCellText(std::string& out, std::string_view text);

// The sheet names of one workbook, each within Excel's rules: at most 31
// characters, none of [ ] : * ? / \ or a control character (each becomes
// "_"), neither beginning nor ending with "'", not empty, not "History", and
// unique with letter case ignored (every i-like letter counting as "i").
// A byte that begins no UTF-8 character becomes U+FFFD.
class TXlsxSheetNames {
public:
    TXlsxSheetNames();
    // The name of a table's first sheet: the wanted name, cut to fit, or with
    // "_2", "_3" ... when it is taken.
    std::string Add(std::string_view wanted);
    // The name of a table's further sheet part (2, 3 ...): "NAME (2)", with
    // NAME the table's first sheet's name, cut to make room.
    std::string AddPart(std::string_view first, int part);

private:
    // Reserves base, cut to leave room for suffix; "" when taken.
    std::string Take(const std::string& base, const std::string& suffix);
    std::string Unique(const std::string& base);

    std::set<std::u32string> taken_; // folded
};

} // namespace dorvek
