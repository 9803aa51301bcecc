// The general interpreter of date and time patterns: every pattern's ops run
// one by one. The reference for the short way.
#include "DatePatternParts.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace dorvek {

using namespace datepattern;

namespace {

// Day 0 is Saturday 30 December 1899; 0 = Sunday.
int DayOfWeek(long days) { return static_cast<int>(((days + 6) % 7 + 7) % 7); }

// Collects a text of at most 256 bytes. Without Capped the caller knows that
// the text cannot grow beyond, and the checks go.
template <bool Capped>
class TDateText {
public:
    void Put(const char* text, size_t n) {
        if (Capped) n = std::min(n, room_ - len_);
        if (n <= 8) { // separators, markers and names: cheaper than a call
            for (size_t i = 0; i < n; ++i) buf_[len_ + i] = text[i];
        } else {
            std::memcpy(buf_ + len_, text, n);
        }
        len_ += n;
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }
    // A double-byte character goes in whole or not at all; when it does not
    // fit, the text ends before it.
    void PutWhole(std::string_view text) {
        if (!Capped || len_ + text.size() <= room_) Put(text);
        else room_ = len_;
    }
    // Numbers of the calendar and the clock are nearly always below 100.
    inline __attribute__((always_inline)) void PutNumber(int value, int minDigits) {
        if (minDigits <= 2 && static_cast<unsigned>(value) < 100 && (!Capped || len_ + 2 <= room_)) {
            if (value >= 10 || minDigits == 2) buf_[len_++] = static_cast<char>('0' + value / 10);
            buf_[len_++] = static_cast<char>('0' + value % 10);
            return;
        }
        PutLongNumber(value, minDigits);
    }
    void PutLongNumber(int value, int minDigits) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        (void)ec;
        for (int pad = minDigits - static_cast<int>(end - digits); pad > 0; --pad) Put("0", 1);
        Put(digits, static_cast<size_t>(end - digits));
    }
    char* CopyTo(char* out) const {
        std::memcpy(out, buf_, len_);
        return out + len_;
    }

private:
    char buf_[kMaxDateTimeText];
    size_t len_ = 0;
    size_t room_ = kMaxDateTimeText;
};

template <bool Capped>
char* RunOps(const std::vector<Op>& ops, const TFormatSettings& s, const TDecoded& dt, char* out) {
    const int* const n = dt.number;
    const int year = n[nYear], hour = n[nHour];
    const bool pm = hour >= 12;
    TDateText<Capped> text;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Text: text.Put(op.text); break;
        case Op::WholeText: text.PutWhole(op.text); break;
        case Op::DateSeparator: text.Put(s.DateSeparator); break;
        case Op::TimeSeparator: text.Put(s.TimeSeparator); break;
        case Op::Day: text.PutNumber(n[nDay], op.digits); break;
        case Op::ShortDayName: text.Put(s.ShortDayNames[DayOfWeek(dt.days)]); break;
        case Op::LongDayName: text.Put(s.LongDayNames[DayOfWeek(dt.days)]); break;
        case Op::Month: text.PutNumber(n[nMonth], op.digits); break;
        case Op::ShortMonthName: text.Put(s.ShortMonthNames[n[nMonth] - 1]); break;
        case Op::LongMonthName: text.Put(s.LongMonthNames[n[nMonth] - 1]); break;
        case Op::Year2: text.PutNumber(std::abs(year) % 100, 2); break;
        case Op::Year4: text.PutNumber(year, 4); break;
        case Op::Hour: text.PutNumber(hour, op.digits); break;
        case Op::Hour12: text.PutNumber(hour % 12 == 0 ? 12 : hour % 12, op.digits); break;
        case Op::Minute: text.PutNumber(n[nMinute], op.digits); break;
        case Op::Second: text.PutNumber(n[nSecond], op.digits); break;
        case Op::AmPmString: text.Put(pm ? s.TimePMString : s.TimeAMString); break;
        case Op::AmPmLetters: text.Put(op.text.data() + (pm ? 2 : 0), 2); break;
        case Op::APLetter: text.Put(op.text.data() + (pm ? 1 : 0), 1); break;
        case Op::IfTime:
            if (hour == 0 && n[nMinute] == 0 && n[nSecond] == 0) i += op.skip;
            break;
        }
    }
    return text.CopyTo(out);
}

} // namespace

char* TDatePattern::WriteGeneral(char* out, TDateTime value) const {
    TDecoded dt;
    if (!Decode(value, dt, needsDate_, true)) return out;
    return fits_ ? RunOps<false>(ops_, settings_, dt, out) : RunOps<true>(ops_, settings_, dt, out);
}

} // namespace dorvek
