// The parser of date and time patterns: a pattern read into ops.
#include "DatePatternParts.h"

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

namespace datepattern {

namespace {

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

} // namespace

void ReadPattern(std::string_view pattern, const TFormatSettings& settings, std::vector<Op>& ops) {
    TPatternReader(settings, ops).Read(pattern, 1);
}

} // namespace datepattern
} // namespace dorvek
