#pragma once
// The date and time pattern language: the text of a date, a time or both.

#include "FormatSettings.h"
#include "engine/Fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

namespace datepattern {
struct Step;
} // namespace datepattern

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
    ~TDatePattern();
    TDatePattern(const TDatePattern&);
    TDatePattern(TDatePattern&&) noexcept;
    // At most 256 bytes. A value outside 1 January 1 to 31 December 9999 (or
    // not a number) gives empty text.
    void Append(std::string& out, TDateTime value) const;
    char* Write(char* out, TDateTime value) const; // room for kMaxDateText bytes
    // The same text by the general interpreter alone: the reference for the
    // short way that patterns of numbers and short texts take.
    char* WriteGeneral(char* out, TDateTime value) const;
    bool TakesShortWay() const { return shortWay_; }

    // One item of the pattern as it was read: a text, a separator, a number or
    // name of the calendar or the clock, a marker, or a condition on the time.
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
    // The items the pattern was read into, the patterns it expands in place
    // among them: for outputs that translate it into a pattern language of
    // their own.
    const std::vector<Op>& Ops() const { return ops_; }

private:
    const TFormatSettings& settings_;
    std::vector<Op> ops_;                  // as the parser read them
    std::vector<datepattern::Step> steps_; // the short way's
    bool needsDate_ = false; // a time pattern need not work out the calendar date
    bool needsTime_ = false; // nor a date pattern the clock
    bool fits_ = false;      // no value can make the text longer than 256 bytes
    bool shortWay_ = false;  // steps_ give the text
};

} // namespace dorvek
