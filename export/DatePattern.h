#pragma once
// The date and time pattern language: the text of a date, a time or both.

#include "FormatSettings.h"
#include "engine/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

// True when the byte begins a double-byte character in the code page
// (932, 936, 949 and 950; every other code page we use is single-byte).
bool IsLeadByte(int codePage, unsigned char byte);

// The room Write needs: 256 bytes and 8 for texts put in whole words.
inline constexpr std::size_t kMaxDateText = 264;

// A date and time pattern read once, for the texts of many values. Patterns it
// expands in place (ddddd, t, c ...) are read with it, from the settings, which
// must outlive it.
class TDatePattern {
public:
    TDatePattern(std::string_view pattern, const TFormatSettings& settings);
    // At most 256 bytes. A value outside 1 January 1 to 31 December 9999 (or
    // not a number) gives empty text.
    void Append(std::string& out, TDateTime value) const;
    char* Write(char* out, TDateTime value) const; // room for kMaxDateText bytes
    // The same text by the general interpreter alone: the reference for the
    // short way that patterns of numbers and short texts take.
    void AppendGeneral(std::string& out, TDateTime value) const;
    char* WriteGeneral(char* out, TDateTime value) const;
    bool TakesShortWay() const { return shortWay_; }

    struct Op {
        enum Kind : std::uint8_t {
            Text, WholeText, DateSeparator, TimeSeparator, Day, ShortDayName, LongDayName,
            Month, ShortMonthName, LongMonthName, Year2, Year4, Hour, Hour12, Minute, Second,
            AmPmString, AmPmLetters, APLetter,
            IfTime, // the next `skip` ops only when the hour, minute or second is not 0
        };
        Kind kind;
        std::uint8_t digits = 1;
        std::uint32_t skip = 0;
        std::string text;
    };
    // A step of the short way: texts in place, numbers by which one they show.
    struct Step {
        enum Kind : std::uint8_t { Text, Number1, Number2, Year4, AmPm, IfTime, Numbers };
        Kind kind;
        std::uint8_t number;   // Number1, Number2: which of the decoded numbers
        std::uint8_t length;   // bytes of text that count (AmPm: the AM text)
        std::uint8_t pmLength; // AmPm: bytes of pm that count
        std::uint16_t skip;    // IfTime: the steps to skip at midnight
        char text[8];          // Numbers: the separators
        char pm[8];
        // Numbers: two or three numbers (which, and 1, 2 or 4 digits) with a
        // one-byte separator between them, as in most dates and times.
        std::uint8_t count;
        std::uint8_t numbers[3];
        std::uint8_t digits[3];
    };
    // The items the pattern was read into, the patterns it expands in place
    // among them: for outputs that translate it into a pattern language of
    // their own.
    const std::vector<Op>& Ops() const { return ops_; }

private:
    const TFormatSettings& settings_;
    std::vector<Op> ops_;
    std::vector<Step> steps_;
    bool needsDate_ = false; // a time pattern need not work out the calendar date
    bool needsTime_ = false; // nor a date pattern the clock
    bool fits_ = false;      // no value can make the text longer than 256 bytes
    bool shortWay_ = false;  // steps_ give the text
};

void AppendDateTime(std::string& out, std::string_view pattern, TDateTime value,
                    const TFormatSettings& settings);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings);

} // namespace dorvek
