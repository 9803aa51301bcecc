// The house's JSON string writer: escapes and UTF-8, by hand.

#include "export/JsonText.h"
#include "engine/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace dorvek;

TEST(JsonText, EscapesAndUtf8) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain text, 123", "\"plain text, 123\""},
        {"say \"hi\" \\ /", "\"say \\\"hi\\\" \\\\ /\""},
        // C0, DEL and C1 as \u00xx, lower case.
        {std::string("\x01\t\n\r\x1f\x7f", 6), "\"\\u0001\\u0009\\u000a\\u000d\\u001f\\u007f\""},
        {"\xC2\x85\xC2\x9F\xC2\xA0", "\"\\u0085\\u009f\xC2\xA0\""},
        // Well-formed sequences as they are, up to four bytes.
        {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80", "\"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Each byte of an ill-formed sequence is U+FFFD: a lone continuation, an
        // overlong form, a surrogate, a lead cut short at the end.
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.expected) << c.text;
    std::string out = "[";
    AppendJsonString(out, "a");
    EXPECT_EQ(out, "[\"a\"");
    EXPECT_EQ(WellFormedUtf8("ok\xFF"), "ok\xEF\xBF\xBD");
}

// A very large text's string goes out in pieces cut where JsonCut says: cut
// anywhere, the pieces' characters join into the whole string's. The text
// holds sequences of two, three and four bytes, five continuation bytes
// after a whole character, a lead cut short by the next character and one at
// the end.
TEST(JsonText, PiecesCutBetweenCharacters) {
    const std::string text = "a\xC3\xBC" "b\xE2\x82\xAC\xF0\x9F\x98\x80\x80\x80\x80\x80\x80"
                             "z\xE2\x82" "c\xC2\x85\"\\\x01\xFF\xF0\x9F\x98";
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string whole = "\"a\xC3\xBC" "b\xE2\x82\xAC\xF0\x9F\x98\x80" + fffd + fffd + fffd + fffd + fffd + "z" +
                              fffd + fffd + "c\\u0085\\\"\\\\\\u0001" + fffd + fffd + fffd + fffd + "\"";
    EXPECT_EQ(JsonString(text), whole);
    for (std::size_t end = 1; end <= text.size() + 1; ++end) {
        const std::size_t cut = JsonCut(text, end);
        EXPECT_TRUE(cut > 0 && cut <= std::min(end, text.size()) && cut + 3 >= std::min(end, text.size()))
            << end << " " << cut;
        std::string pieces(JsonStringRoom(text.size()), '\0');
        char* out = pieces.data();
        *out++ = '"';
        out = WriteJsonCharacters(out, std::string_view(text).substr(0, cut));
        out = WriteJsonCharacters(out, std::string_view(text).substr(cut));
        *out++ = '"';
        pieces.resize(static_cast<std::size_t>(out - pieces.data()));
        EXPECT_EQ(pieces, whole) << "cut at " << cut << " for " << end;
    }
}
