// The locale's code pages: the ANSI and DOS code pages Windows would use for
// a language, and the locale the environment names.
#include "CodePage.h"
#include "CodePageDetail.h"

#include <cstdlib>

namespace dorvek {

using codepage::LowerAscii;

int AnsiCodePageForLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::size_t end = locale.find_first_of("_.@");
    std::string language = LowerAscii(locale.substr(0, end));
    std::string territory;
    if (end != std::string_view::npos && locale[end] == '_') {
        std::string_view rest = locale.substr(end + 1);
        territory = LowerAscii(rest.substr(0, rest.find_first_of(".@")));
    }
    std::string modifier;
    if (std::size_t at = locale.find('@'); at != std::string_view::npos) modifier = LowerAscii(locale.substr(at + 1));

    struct Group {
        int codePage;
        std::initializer_list<const char*> languages;
    };
    static const Group groups[] = {
        {1254, {"tr", "az"}},
        {1250, {"cs", "sk", "pl", "hu", "sl", "hr", "ro", "sq", "bs", "hsb", "dsb", "tk"}},
        {1251, {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tt", "mn", "ba", "sah", "tg", "cv", "os"}},
        {1253, {"el"}},
        {1255, {"he", "iw", "yi"}},
        {1256, {"ar", "fa", "ur", "ps", "ug", "sd", "ckb"}},
        {1257, {"et", "lv", "lt"}},
        {1258, {"vi"}},
        {874, {"th"}},
        {932, {"ja"}},
        {949, {"ko"}},
    };
    if (language == "zh") return territory == "tw" || territory == "hk" || territory == "mo" ? 950 : 936;
    if (language == "sr" && modifier == "latin") return 1250;
    for (const Group& g : groups)
        for (const char* l : g.languages)
            if (language == l) return g.codePage;
    // Western European languages, C, POSIX and everything else.
    return 1252;
}

std::string LocaleNameFor(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

namespace {

std::string CharacterLocale() {
    std::string name = LocaleNameFor("LC_CTYPE");
    return name.empty() ? "C" : name;
}

} // namespace

int AnsiCodePage() { return AnsiCodePageForLocale(CharacterLocale()); }

int OemCodePageForLocale(std::string_view locale) {
    std::string lower = LowerAscii(locale);
    switch (AnsiCodePageForLocale(locale)) {
    case 1254: return 857;
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1255: return 862;
    case 1256: return 864;
    case 1257: return 775;
    case 1252: {
        // US English and the C locale kept the original PC code page.
        bool us = lower.rfind("en_us", 0) == 0 || lower == "en" || lower.rfind("en.", 0) == 0 ||
                  lower == "c" || lower.rfind("c.", 0) == 0 || lower.rfind("posix", 0) == 0 || lower.empty();
        return us ? 437 : 850;
    }
    default: return AnsiCodePageForLocale(locale); // East Asian, Thai, Vietnamese: the same as ANSI
    }
}

int OemCodePage() { return OemCodePageForLocale(CharacterLocale()); }

} // namespace dorvek
