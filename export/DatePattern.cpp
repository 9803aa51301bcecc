#include "DatePattern.h"

#include "DatePatternParts.h"

#include <algorithm>

namespace dorvek {

using namespace datepattern;

namespace {

template <typename Names>
size_t Longest(const Names& names) {
    size_t n = 0;
    for (const std::string& name : names) n = std::max(n, name.size());
    return n;
}

} // namespace

TDatePattern::TDatePattern(std::string_view pattern, const TFormatSettings& settings) : settings_(settings) {
    ReadPattern(pattern, settings, ops_);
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

TDatePattern::~TDatePattern() = default;
TDatePattern::TDatePattern(const TDatePattern&) = default;
TDatePattern::TDatePattern(TDatePattern&&) noexcept = default;

} // namespace dorvek
