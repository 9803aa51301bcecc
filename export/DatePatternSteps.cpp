// The short way of date and time patterns: the step compiler and the runner.
//
// Nearly every locale's date and time patterns hold only numbers, separators,
// short texts and an AM/PM marker. Such a pattern becomes a list of steps
// with their texts in place, run with a handful of cases; the general
// interpreter (DatePatternGeneral.cpp) stays the reference for every pattern.
#include "DatePatternParts.h"
#include "DigitPairs.h"

#include <algorithm>
#include <cstring>

namespace dorvek {

using namespace datepattern;

namespace {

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


} // namespace

namespace datepattern {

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

} // namespace datepattern

namespace {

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

char* TDatePattern::Write(char* out, TDateTime value) const {
    if (!shortWay_) return WriteGeneral(out, value);
    TDecoded dt;
    if (!Decode(value, dt, needsDate_, needsTime_)) return out;
    return RunSteps(steps_, dt, out);
}

void TDatePattern::Append(std::string& out, TDateTime value) const {
    char text[kMaxDateText];
    out.append(text, static_cast<size_t>(Write(text, value) - text));
}

} // namespace dorvek
