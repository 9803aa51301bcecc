#include "DatePattern.h"

#include "Calendar.h"
#include "DigitPairs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dorvek {

bool IsLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

namespace {

constexpr double kFirstDay = -693593;  // 1 January 1
constexpr double kLastDay = 2958465;   // 31 December 9999
constexpr std::size_t kMaxDateTimeText = 256;
static_assert(kMaxDateText >= kMaxDateTimeText + 8);

// The numbers of the calendar and the clock a pattern shows.
enum Number : std::uint8_t { nDay, nMonth, nYear2, nYear, nHour, nHour12, nMinute, nSecond, nCount };

struct TDecoded {
    long days; // since day 0
    int number[nCount];
};

// Day 0 is Saturday 30 December 1899; 0 = Sunday.
int DayOfWeek(long days) { return static_cast<int>(((days + 6) % 7 + 7) % 7); }

// A pattern without a time need not work out the clock, nor one without a
// date the calendar: they read 00:00:00 and 1 January 1.
inline __attribute__((always_inline)) bool Decode(TDateTime value, TDecoded& d, bool withDate, bool withTime) {
    // The whole part from 1 January 1 to 31 December 9999 (not a number fails
    // too); the cast cuts toward zero.
    if (!(value > kFirstDay - 1 && value < kLastDay + 1)) return false;
    const long days = static_cast<long>(value);
    d.days = days;
    int* const n = d.number;

    std::uint32_t hour = 0, minute = 0, second = 0;
    if (withTime) {
        // The fraction counts forward from midnight also before day 0.
        std::uint32_t ms = static_cast<std::uint32_t>(std::fabs(value - static_cast<double>(days)) * 86400000.0 + 0.5);
        if (ms >= 86400000) ms = 86399999;
        const std::uint32_t seconds = ms / 1000;
        hour = seconds / 3600;
        minute = seconds / 60 % 60;
        second = seconds % 60;
    }
    n[nHour] = static_cast<int>(hour);
    n[nHour12] = static_cast<int>(hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour));
    n[nMinute] = static_cast<int>(minute);
    n[nSecond] = static_cast<int>(second);

    // Day 0 is 693899 days after 1 March of year 0.
    const TCivilDate date = withDate ? CivilDate(static_cast<std::uint32_t>(days + 693899)) : TCivilDate{1, 1, 1};
    n[nDay] = date.day;
    n[nMonth] = date.month;
    n[nYear] = date.year;
    n[nYear2] = date.year % 100; // the year is 1 to 9999
    return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

enum class Marker { None, AmPmStrings, AmPmLetters, APLetter };

Marker MarkerAt(std::string_view p, size_t at) {
    if (StartsWithNoCase(p, at, "am/pm")) return Marker::AmPmLetters;
    if (StartsWithNoCase(p, at, "a/p")) return Marker::APLetter;
    if (StartsWithNoCase(p, at, "ampm")) return Marker::AmPmStrings;
    return Marker::None;
}

using Op = TDatePattern::Op;

// Reads a pattern into ops; the value only matters when they run.
class TPatternReader {
public:
    TPatternReader(const TFormatSettings& s, std::vector<Op>& ops) : s_(s), ops_(ops) {}

    void Read(std::string_view p, int level) {
        bool markerSeen = false; // an AM/PM marker earlier in this pattern
        bool afterHour = false;  // the last letter item was an hour
        size_t i = 0;
        while (i < p.size()) {
            char c = p[i];
            if (IsLeadByte(s_.CodePage, static_cast<unsigned char>(c)) && i + 1 < p.size()) {
                ops_.push_back({Op::WholeText, 1, 0, std::string(p.substr(i, 2))});
                i += 2;
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) close = p.size();
                Text(p.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            if (c == '/') { Add(Op::DateSeparator); ++i; continue; }
            if (c == ':') { Add(Op::TimeSeparator); ++i; continue; }
            if (!IsLetter(c)) { Text(p.substr(i, 1)); ++i; continue; }

            size_t run = 1;
            while (i + run < p.size() && p[i + run] == c) ++run;
            bool minuteHere = afterHour;
            afterHour = false;
            std::uint8_t two = run == 1 ? 1 : 2;
            switch (Lower(c)) {
            case 'a':
                if (Marker m = MarkerAt(p, i); m != Marker::None) {
                    markerSeen = true;
                    if (m == Marker::AmPmStrings) {
                        Add(Op::AmPmString);
                        i += 4;
                    } else if (m == Marker::AmPmLetters) {
                        ops_.push_back({Op::AmPmLetters, 1, 0, std::string(p.substr(i, 2)) + std::string(p.substr(i + 3, 2))});
                        i += 5;
                    } else {
                        ops_.push_back({Op::APLetter, 1, 0, std::string{p[i], p[i + 2]}});
                        i += 3;
                    }
                    continue;
                }
                if (run == 3) Add(Op::ShortDayName);
                else if (run == 4) Add(Op::LongDayName);
                else Text(p.substr(i, run));
                break;
            case 'd':
                if (run <= 2) Add(Op::Day, static_cast<std::uint8_t>(run));
                else if (run == 3) Add(Op::ShortDayName);
                else if (run == 4) Add(Op::LongDayName);
                else if (run == 5) Expand(s_.ShortDateFormat, level);
                else Expand(s_.LongDateFormat, level);
                break;
            case 'm':
                if (minuteHere) Add(Op::Minute, two);
                else if (run <= 2) Add(Op::Month, static_cast<std::uint8_t>(run));
                else if (run == 3) Add(Op::ShortMonthName);
                else Add(Op::LongMonthName);
                break;
            case 'y':
                Add(run <= 2 ? Op::Year2 : Op::Year4);
                break;
            case 'h':
                Add(markerSeen || MarkerAhead(p, i + run) ? Op::Hour12 : Op::Hour, two);
                afterHour = true;
                break;
            case 'n':
                Add(Op::Minute, two);
                break;
            case 's':
                Add(Op::Second, two);
                break;
            case 't':
                Expand(run == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, level);
                break;
            case 'c':
                if (level < 2) {
                    Read(s_.ShortDateFormat, level + 1);
                    size_t condition = ops_.size();
                    Add(Op::IfTime);
                    Text(" ");
                    Read(s_.LongTimeFormat, level + 1);
                    ops_[condition].skip = static_cast<std::uint32_t>(ops_.size() - condition - 1);
                    // What follows c is shown at midnight too.
                    joinsFrom_ = ops_.size();
                }
                break;
            default:
                Text(p.substr(i, run));
                break;
            }
            i += run;
        }
    }

private:
    // Whether the first "a" after an hour item, outside quotes and before any
    // further "h", begins a marker.
    bool MarkerAhead(std::string_view p, size_t from) const {
        size_t i = from;
        while (i < p.size()) {
            char c = p[i];
            if (IsLeadByte(s_.CodePage, static_cast<unsigned char>(c)) && i + 1 < p.size()) {
                i += 2;
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t close = p.find(c, i + 1);
                if (close == std::string_view::npos) return false;
                i = close + 1;
                continue;
            }
            char l = Lower(c);
            if (l == 'h') return false;
            if (l == 'a') return MarkerAt(p, i) != Marker::None;
            ++i;
        }
        return false;
    }

    // Patterns nest two levels deep; a third gives nothing.
    void Expand(std::string_view pattern, int level) {
        if (level < 2) Read(pattern, level + 1);
    }

    void Add(Op::Kind kind, std::uint8_t digits = 1) { ops_.push_back({kind, digits, 0, {}}); }
    // Joins runs of plain text into one op, never across the end of a condition.
    void Text(std::string_view text) {
        if (text.empty()) return;
        if (ops_.size() > joinsFrom_ && ops_.back().kind == Op::Text) ops_.back().text += text;
        else ops_.push_back({Op::Text, 1, 0, std::string(text)});
    }

    const TFormatSettings& s_;
    std::vector<Op>& ops_;
    std::size_t joinsFrom_ = 0; // the first op a text may join
};

// Collects a text of at most 256 bytes. Without Capped the caller knows that
// the text cannot grow beyond, and the checks go.
template <bool Capped>
class TDateText {
public:
    void Put(const char* text, size_t n) {
        if (Capped) n = std::min(n, kMaxDateTimeText - len_);
        if (n <= 8) { // separators, markers and names: cheaper than a call
            for (size_t i = 0; i < n; ++i) buf_[len_ + i] = text[i];
        } else {
            std::memcpy(buf_ + len_, text, n);
        }
        len_ += n;
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }
    // A double-byte character goes in whole or not at all.
    void PutWhole(std::string_view text) {
        if (!Capped || len_ + text.size() <= kMaxDateTimeText) Put(text);
        else len_ = kMaxDateTimeText;
    }
    // Numbers of the calendar and the clock are nearly always below 100.
    inline __attribute__((always_inline)) void PutNumber(int value, int minDigits) {
        if (minDigits <= 2 && static_cast<unsigned>(value) < 100 && (!Capped || len_ + 2 <= kMaxDateTimeText)) {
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
};

template <typename Names>
size_t Longest(const Names& names) {
    size_t n = 0;
    for (const std::string& name : names) n = std::max(n, name.size());
    return n;
}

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


// ---- the short way: patterns of numbers and short texts ----
//
// Nearly every locale's date and time patterns hold only numbers, separators,
// short texts and an AM/PM marker. Such a pattern becomes a list of steps
// with their texts in place, run with a handful of cases; the general
// interpreter above stays the reference for every pattern.

using Step = TDatePattern::Step;

class TStepBuilder {
public:
    explicit TStepBuilder(std::vector<Step>& steps) : steps_(steps) {}

    // Texts are cut into pieces of at most 8 bytes; a piece joins the step
    // before when it has room and no condition begins or ends between them.
    void Text(std::string_view text, bool mayJoin) {
        while (!text.empty()) {
            if (mayJoin && !steps_.empty() && steps_.back().kind == Step::Text && steps_.back().length < 8) {
                Step& last = steps_.back();
                const std::size_t n = std::min<std::size_t>(8 - last.length, text.size());
                std::memcpy(last.text + last.length, text.data(), n);
                last.length = static_cast<std::uint8_t>(last.length + n);
                text.remove_prefix(n);
                continue;
            }
            Step step{};
            step.kind = Step::Text;
            const std::size_t n = std::min<std::size_t>(8, text.size());
            std::memcpy(step.text, text.data(), n);
            step.length = static_cast<std::uint8_t>(n);
            steps_.push_back(step);
            text.remove_prefix(n);
            mayJoin = true;
        }
    }
    void Number(Number which, std::uint8_t digits) {
        Step step{};
        step.kind = digits == 1 ? Step::Number1 : Step::Number2;
        step.number = which;
        steps_.push_back(step);
    }
    void Add(Step::Kind kind) {
        Step step{};
        step.kind = kind;
        steps_.push_back(step);
    }
    bool AmPm(std::string_view am, std::string_view pm) {
        if (am.size() > 8 || pm.size() > 8) return false;
        Step step{};
        step.kind = Step::AmPm;
        std::memcpy(step.text, am.data(), am.size());
        step.length = static_cast<std::uint8_t>(am.size());
        std::memcpy(step.pm, pm.data(), pm.size());
        step.pmLength = static_cast<std::uint8_t>(pm.size());
        steps_.push_back(step);
        return true;
    }

private:
    std::vector<Step>& steps_;
};

// A number step: which number, and how many digits at least.
bool NumberStep(const Step& step, std::uint8_t& number, std::uint8_t& digits) {
    switch (step.kind) {
    case Step::Number1: number = step.number; digits = 1; return true;
    case Step::Number2: number = step.number; digits = 2; return true;
    case Step::Year4: number = nYear; digits = 4; return true;
    default: return false;
    }
}

// Joins runs of two or three numbers with one-byte texts between them into
// one step, never across the start or the end of a condition.
void JoinNumbers(std::vector<Step>& steps) {
    const std::size_t n = steps.size();
    std::vector<bool> boundary(n + 1, false); // a condition begins or ends before step i
    for (std::size_t i = 0; i < n; ++i)
        if (steps[i].kind == Step::IfTime) {
            boundary[i + 1] = true;
            boundary[i + 1 + steps[i].skip] = true;
        }
    std::vector<Step> joined;
    std::vector<std::size_t> newIndex(n + 1);
    for (std::size_t i = 0; i < n;) {
        Step group{};
        group.kind = Step::Numbers;
        std::size_t at = i;
        while (group.count < 3 && at < n && !(at > i && boundary[at]) &&
               NumberStep(steps[at], group.numbers[group.count], group.digits[group.count])) {
            ++group.count;
            ++at;
            // A one-byte text and a number after it continue the run.
            std::uint8_t number, digits;
            if (group.count < 3 && at + 1 < n && !boundary[at] && !boundary[at + 1] &&
                steps[at].kind == Step::Text && steps[at].length == 1 && NumberStep(steps[at + 1], number, digits)) {
                group.text[group.count - 1] = steps[at].text[0];
                ++at;
            } else {
                break;
            }
        }
        if (group.count >= 2) {
            for (std::size_t k = i; k < at; ++k) newIndex[k] = joined.size();
            joined.push_back(group);
            i = at;
        } else {
            newIndex[i] = joined.size();
            joined.push_back(steps[i]);
            ++i;
        }
    }
    newIndex[n] = joined.size();
    for (std::size_t i = 0; i < n; ++i)
        if (steps[i].kind == Step::IfTime) {
            const std::size_t self = newIndex[i];
            joined[self].skip = static_cast<std::uint16_t>(newIndex[i + 1 + steps[i].skip] - self - 1);
        }
    steps = std::move(joined);
}

// The steps of a pattern whose ops allow them; false (and no steps) otherwise.
bool BuildSteps(const std::vector<Op>& ops, const TFormatSettings& s, std::vector<Step>& steps) {
    std::vector<bool> boundary(ops.size() + 1, false); // a condition begins or ends before op i
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == Op::IfTime) {
            boundary[i + 1] = true;
            boundary[std::min(ops.size(), i + 1 + ops[i].skip)] = true;
        }
    std::vector<std::size_t> firstStep(ops.size() + 1);
    TStepBuilder b(steps);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        firstStep[i] = steps.size();
        const bool join = !boundary[i];
        switch (op.kind) {
        case Op::Text: case Op::WholeText: b.Text(op.text, join); break;
        case Op::DateSeparator: b.Text(s.DateSeparator, join); break;
        case Op::TimeSeparator: b.Text(s.TimeSeparator, join); break;
        case Op::Day: b.Number(nDay, op.digits); break;
        case Op::Month: b.Number(nMonth, op.digits); break;
        case Op::Year2: b.Number(nYear2, 2); break;
        case Op::Year4: b.Add(Step::Year4); break;
        case Op::Hour: b.Number(nHour, op.digits); break;
        case Op::Hour12: b.Number(nHour12, op.digits); break;
        case Op::Minute: b.Number(nMinute, op.digits); break;
        case Op::Second: b.Number(nSecond, op.digits); break;
        case Op::AmPmString:
            if (!b.AmPm(s.TimeAMString, s.TimePMString)) return steps.clear(), false;
            break;
        case Op::AmPmLetters: b.AmPm(std::string_view(op.text).substr(0, 2), std::string_view(op.text).substr(2, 2)); break;
        case Op::APLetter: b.AmPm(std::string_view(op.text).substr(0, 1), std::string_view(op.text).substr(1, 1)); break;
        case Op::IfTime: b.Add(Step::IfTime); break;
        default: // day and month names
            steps.clear();
            return false;
        }
    }
    firstStep[ops.size()] = steps.size();
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == Op::IfTime) {
            Step& step = steps[firstStep[i]];
            const std::size_t end = firstStep[std::min(ops.size(), i + 1 + ops[i].skip)];
            if (end - firstStep[i] - 1 > 0xFFFF) return steps.clear(), false;
            step.skip = static_cast<std::uint16_t>(end - firstStep[i] - 1);
        }
    JoinNumbers(steps);
    return true;
}

// A number below 100 with at least 1 or 2 digits, or a year of 4.
inline char* PutNumber(char* t, int value, int digits) {
    if (digits == 4) {
        std::memcpy(t, kDigitPairs + 2 * (value / 100), 2);
        std::memcpy(t + 2, kDigitPairs + 2 * (value % 100), 2);
        return t + 4;
    }
    if (digits == 1 && value < 10) {
        *t = static_cast<char>('0' + value);
        return t + 1;
    }
    std::memcpy(t, kDigitPairs + 2 * value, 2);
    return t + 2;
}

// Runs the steps of a pattern that cannot give more than 256 bytes; texts go
// in 8 bytes at a time, so out has room for 8 more.
char* RunSteps(const std::vector<Step>& steps, const TDecoded& dt, char* out) {
    const int* const numbers = dt.number;
    const bool pm = numbers[nHour] >= 12;
    char* t = out;
    const Step* step = steps.data();
    const Step* const end = step + steps.size();
    for (; step < end; ++step) {
        switch (step->kind) {
        case Step::Text:
            std::memcpy(t, step->text, 8);
            t += step->length;
            break;
        case Step::Number1: {
            const int v = numbers[step->number];
            if (v < 10) {
                *t++ = static_cast<char>('0' + v);
                break;
            }
            std::memcpy(t, kDigitPairs + 2 * v, 2);
            t += 2;
            break;
        }
        case Step::Number2:
            std::memcpy(t, kDigitPairs + 2 * numbers[step->number], 2);
            t += 2;
            break;
        case Step::Year4: // 1 to 9999
            std::memcpy(t, kDigitPairs + 2 * (numbers[nYear] / 100), 2);
            std::memcpy(t + 2, kDigitPairs + 2 * numbers[nYear2], 2);
            t += 4;
            break;
        case Step::AmPm:
            if (pm) {
                std::memcpy(t, step->pm, 8);
                t += step->pmLength;
            } else {
                std::memcpy(t, step->text, 8);
                t += step->length;
            }
            break;
        case Step::IfTime:
            if (numbers[nHour] == 0 && numbers[nMinute] == 0 && numbers[nSecond] == 0) step += step->skip;
            break;
        case Step::Numbers:
            t = PutNumber(t, numbers[step->numbers[0]], step->digits[0]);
            *t++ = step->text[0];
            t = PutNumber(t, numbers[step->numbers[1]], step->digits[1]);
            if (step->count == 3) {
                *t++ = step->text[1];
                t = PutNumber(t, numbers[step->numbers[2]], step->digits[2]);
            }
            break;
        }
    }
    return t;
}

} // namespace

TDatePattern::TDatePattern(std::string_view pattern, const TFormatSettings& settings) : settings_(settings) {
    TPatternReader(settings, ops_).Read(pattern, 1);
    const TFormatSettings& s = settings;
    size_t longest = 0; // the longest text the ops can give
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Op::Text: case Op::WholeText: longest += op.text.size(); break;
        case Op::DateSeparator: longest += s.DateSeparator.size(); break;
        case Op::TimeSeparator: longest += s.TimeSeparator.size(); break;
        case Op::ShortDayName: longest += Longest(s.ShortDayNames); break;
        case Op::LongDayName: longest += Longest(s.LongDayNames); break;
        case Op::ShortMonthName: longest += Longest(s.ShortMonthNames); break;
        case Op::LongMonthName: longest += Longest(s.LongMonthNames); break;
        case Op::Year4: longest += 4; break;
        case Op::AmPmString: longest += std::max(s.TimeAMString.size(), s.TimePMString.size()); break;
        case Op::IfTime: break;
        default: longest += 2; break;
        }
        switch (op.kind) {
        case Op::Day: case Op::ShortDayName: case Op::LongDayName: case Op::Month:
        case Op::ShortMonthName: case Op::LongMonthName: case Op::Year2: case Op::Year4:
            needsDate_ = true;
            break;
        default:
            break;
        }
    }
    fits_ = longest <= kMaxDateTimeText;
    for (const Op& op : ops_)
        switch (op.kind) {
        case Op::Hour: case Op::Hour12: case Op::Minute: case Op::Second: case Op::AmPmString:
        case Op::AmPmLetters: case Op::APLetter: case Op::IfTime:
            needsTime_ = true;
            break;
        default:
            break;
        }
    shortWay_ = fits_ && BuildSteps(ops_, settings, steps_);
}

char* TDatePattern::Write(char* out, TDateTime value) const {
    if (!shortWay_) return WriteGeneral(out, value);
    TDecoded dt;
    if (!Decode(value, dt, needsDate_, needsTime_)) return out;
    return RunSteps(steps_, dt, out);
}

char* TDatePattern::WriteGeneral(char* out, TDateTime value) const {
    TDecoded dt;
    if (!Decode(value, dt, needsDate_, true)) return out;
    return fits_ ? RunOps<false>(ops_, settings_, dt, out) : RunOps<true>(ops_, settings_, dt, out);
}

void TDatePattern::Append(std::string& out, TDateTime value) const {
    char text[kMaxDateText];
    out.append(text, static_cast<size_t>(Write(text, value) - text));
}

void TDatePattern::AppendGeneral(std::string& out, TDateTime value) const {
    char text[kMaxDateText];
    out.append(text, static_cast<size_t>(WriteGeneral(text, value) - text));
}

void AppendDateTime(std::string& out, std::string_view pattern, TDateTime value,
                    const TFormatSettings& settings) {
    TDatePattern(pattern, settings).Append(out, value);
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    std::string out;
    AppendDateTime(out, pattern, value, settings);
    return out;
}

} // namespace dorvek
