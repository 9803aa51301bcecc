#include "export/DisplayName.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvek {
namespace {

TEST(DisplayName, ControlCharactersAreShownAsOctalEscapes) {
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"", ""},
        {"/data/MUSTERI.DB", "/data/MUSTERI.DB"},
        // Turkish letters in UTF-8: ş (C5 9F), İ (C4 B0), ğ (C4 9F), Ü (C3 9C).
        {"/veri/\xC5\x9F" "irket/M\xC3\x9C\xC5\x9E" "TER\xC4\xB0.db", "/veri/\xC5\x9F" "irket/M\xC3\x9C\xC5\x9E" "TER\xC4\xB0.db"},
        {"ya\xC4\x9Fmur.db", "ya\xC4\x9Fmur.db"},
        // ESC [ 3 1 m: a colour change.
        {"\x1B[31mkirmizi.db", "\\033[31mkirmizi.db"},
        // A title change ends with BEL.
        {"a\x1B]0;baslik\x07.db", "a\\033]0;baslik\\007.db"},
        {"iki\nsatir.db", "iki\\012satir.db"},
        {"sekme\tcr\r.db", "sekme\\011cr\\015.db"},
        {"\x01\x1F\x7F", "\\001\\037\\177"},
        {std::string("sifir\0bayt", 10), "sifir\\000bayt"},
        // C1 controls in UTF-8: U+0080, U+009B (CSI), U+009F; U+00A0 is no control.
        {"\xC2\x80" "a\xC2\x9B" "31m\xC2\x9F", "\\302\\200a\\302\\23331m\\302\\237"},
        {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        // Bytes of a single-byte code page stay for the reader of that code page:
        // 0x9B alone and 0xFE (cp1254 ş) are not UTF-8 controls; a C2 at the end has no partner.
        {"M\xDC\xDE" "TER\xDD\x9B\xFE.db\xC2", "M\xDC\xDE" "TER\xDD\x9B\xFE.db\xC2"},
        // The backslash itself is left alone.
        {"a\\033b", "a\\033b"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayName(c.name), c.shown) << c.shown;
}

TEST(DisplayName, ShowingTwiceChangesNothingMore) {
    const std::string once = DisplayName("x\x1B\xC2\x9B\n");
    EXPECT_EQ(DisplayName(once), once);
}

} // namespace
} // namespace dorvek
