#pragma once
// A strict reader of one JSON text (RFC 8259) that only says whether the text
// is well formed: for checks of our output where a parser of the test's own
// must not share the writer's mistakes. Strings must be well-formed UTF-8
// without raw control characters; numbers follow the grammar exactly.

#include "engine/Utf8.h"

#include <cstddef>
#include <string_view>

namespace dorvek::test {

class TJsonCheck {
public:
    explicit TJsonCheck(std::string_view text) : text_(text) {}

    // One value, nothing after it but white space.
    bool WholeValue(bool objectOnly) {
        Space();
        if (objectOnly && Peek() != '{') return false;
        if (!Value(0)) return false;
        Space();
        return at_ == text_.size();
    }

private:
    static constexpr int kDeepest = 64;

    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool Take(char c) {
        if (Peek() != c || at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                      text_[at_] == '\r'))
            ++at_;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool Value(int depth) {
        if (depth > kDeepest) return false;
        switch (Peek()) {
        case '{': return Members(depth);
        case '[': return Elements(depth);
        case '"': return String();
        case 't': return Word("true");
        case 'f': return Word("false");
        case 'n': return Word("null");
        default: return Number();
        }
    }
    bool Members(int depth) {
        ++at_;
        Space();
        if (Take('}')) return true;
        for (;;) {
            Space();
            if (!String()) return false;
            Space();
            if (!Take(':')) return false;
            Space();
            if (!Value(depth + 1)) return false;
            Space();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }
    bool Elements(int depth) {
        ++at_;
        Space();
        if (Take(']')) return true;
        for (;;) {
            Space();
            if (!Value(depth + 1)) return false;
            Space();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }
    bool String() {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++at_;
                const char e = Peek();
                if (e == 'u') {
                    if (at_ + 5 > text_.size()) return false;
                    for (std::size_t i = 1; i <= 4; ++i)
                        if (!Hex(text_[at_ + i])) return false;
                    at_ += 5;
                } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos && e != '\0') {
                    ++at_;
                } else {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            if (!NextUtf8(text_, at_)) return false;
        }
        return false;
    }
    bool Number() {
        Take('-');
        if (Take('0')) {
        } else if (Digit(Peek()) && Peek() != '0') {
            while (Digit(Peek())) ++at_;
        } else {
            return false;
        }
        if (Take('.')) {
            if (!Digit(Peek())) return false;
            while (Digit(Peek())) ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (!Take('+')) Take('-');
            if (!Digit(Peek())) return false;
            while (Digit(Peek())) ++at_;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

inline bool IsJsonObject(std::string_view text) { return TJsonCheck(text).WholeValue(true); }

} // namespace dorvek::test
