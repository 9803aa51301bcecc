// The texts of what dorvek-cli says about a table's characters, for each
// kind of finding.

#include "cli/CharsetNotes.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvek::cli {
namespace {

TCodePageDetection Detection(int guess, int confidence, std::size_t high, int table, TCodePageSource source,
                             bool readsOtherwise) {
    TCodePageDetection d;
    d.Guess.CodePage = guess;
    d.Guess.Confidence = confidence;
    d.Guess.HighBytes = high;
    d.TableCodePage = table;
    d.TableSource = source;
    d.ReadsOtherwise = readsOtherwise;
    return d;
}

TEST(CharsetNotes, CodePagesAndSourcesInWords) {
    EXPECT_EQ(ShownCodePage(1254), "1254 (Windows Türkçe)");
    EXPECT_EQ(ShownCodePage(857), "857 (DOS Türkçe)");
    EXPECT_EQ(ShownCodePage(866), "866 (DOS Kiril)");
    EXPECT_EQ(ShownCodePage(936), "936");
    EXPECT_EQ(CodePageSourceWords(TCodePageSource::Header, false), "başlıktan");
    EXPECT_EQ(CodePageSourceWords(TCodePageSource::Locale, false), "başlıkta yok, yerel ayardan");
    EXPECT_EQ(CodePageSourceWords(TCodePageSource::Locale, true),
              "başlıkta yok, biçimin her makinede aynı varsayılanı");
}

TEST(CharsetNotes, LostCharacters) {
    const struct {
        TConversionCounts lost;
        int target;
        std::string expected;
    } cases[] = {
        {{0, 0}, 1254, ""},
        {{0, 12}, 1254, "Uyarı: STOK.DB: 1254 (Windows Türkçe) kod sayfasında bulunmayan 12 karakter yerine \"?\" yazıldı."},
        {{3, 0}, 1252, "Uyarı: STOK.DB: tablonun kod sayfasında tanımsız 3 bayt yerine \"?\" yazıldı."},
        {{1, 2}, 932,
         "Uyarı: STOK.DB: tablonun kod sayfasında tanımsız 1 bayt ve 932 kod sayfasında bulunmayan 2 karakter yerine "
         "\"?\" yazıldı."},
    };
    for (const auto& c : cases) EXPECT_EQ(LostCharactersWarning("STOK.DB", c.target, c.lost), c.expected);
}

TEST(CharsetNotes, TextThatLooksLikeAnotherCodePage) {
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(1254, 92, 300, 1252, TCodePageSource::Header, true), false),
              "Uyarı: M.DB: metin 1254 (Windows Türkçe) kod sayfasında görünüyor (güven %92), ama 1252 (Windows Batı "
              "Avrupa, başlıktan) ile okundu. Öyle okumak için: --code-page 1254 ya da --code-page auto.");
    // A table that records none: the default differs between the layouts.
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(857, 100, 80, 437, TCodePageSource::Locale, true), true),
              "Uyarı: M.DB: metin 857 (DOS Türkçe) kod sayfasında görünüyor (güven %100), ama 437 (DOS ABD, başlıkta "
              "yok, biçimin her makinede aynı varsayılanı) ile okundu. Öyle okumak için: --code-page 857 ya da "
              "--code-page auto.");
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(936, 60, 80, 1252, TCodePageSource::Header, true), false),
              "Uyarı: M.DB: metin 936 kod sayfasında görünüyor (güven %60), ama 1252 (Windows Batı Avrupa, başlıktan) "
              "ile okundu. Öyle okumak için: --code-page 936 ya da --code-page auto.");
    // Nothing to say: unsure, or the same text either way.
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(1254, 49, 300, 1252, TCodePageSource::Header, true), false), "");
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(1252, 100, 300, 1254, TCodePageSource::Header, false), false),
              "");
    EXPECT_EQ(CodePageMismatchWarning("M.DB", Detection(0, 0, 0, 1252, TCodePageSource::Header, false), false), "");
}

TEST(CharsetNotes, WhatAutoFound) {
    EXPECT_EQ(AutoCodePageNote("M.DB", Detection(1251, 88, 300, 1252, TCodePageSource::LanguageDriver, true), false),
              "M.DB: metin 1251 (Windows Kiril) kod sayfasıyla okundu (metinden algılandı, güven %88); tablonun "
              "kendi kod sayfası 1252 (Windows Batı Avrupa, dil sürücüsünden).");
    EXPECT_EQ(AutoCodePageNote("M.DB", Detection(0, 0, 0, 1252, TCodePageSource::Header, false), false),
              "M.DB: metinde ASCII dışında karakter yok; tablonun kendi kod sayfası 1252 (Windows Batı Avrupa, "
              "başlıktan) kullanıldı.");
    EXPECT_EQ(AutoCodePageNote("M.DB", Detection(1254, 25, 8, 857, TCodePageSource::Locale, true), false),
              "Uyarı: M.DB: metnin kod sayfası bulunamadı (güven %25); tablonun kendi kod sayfası 857 (DOS Türkçe, "
              "başlıkta yok, yerel ayardan) kullanıldı.");
    TCodePageDetection names = Detection(0, 0, 6, 1252, TCodePageSource::Header, false);
    names.NamesOnly = true;
    EXPECT_EQ(AutoCodePageNote("M.DB", names, false),
              "Uyarı: M.DB: metnin kod sayfası bulunamadı (güven %0, yalnızca alan adlarına bakıldı); tablonun kendi "
              "kod sayfası 1252 (Windows Batı Avrupa, başlıktan) kullanıldı.");
    // Sure, and the table's own reads the text alike: it stays without a word.
    EXPECT_EQ(AutoCodePageNote("M.DB", Detection(850, 100, 40, 437, TCodePageSource::Header, false), false), "");
}

} // namespace
} // namespace dorvek::cli
