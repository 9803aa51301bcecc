// The rows of the output formats: how a table is opened for each, and the
// warning for what the conversion could not carry.

#include "export/OutputFormats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace dorvek;

TEST(OutputFormats, TheWindowsLayoutComesFirstAndNamesAreUnique) {
    ASSERT_FALSE(OutputFormats().empty());
    EXPECT_EQ(&OutputFormats().front(), &PaddedFormat());
    std::set<std::string_view> names;
    for (const TOutputFormat& format : OutputFormats()) {
        EXPECT_TRUE(names.insert(format.Name).second) << format.Name;
        EXPECT_EQ(FindOutputFormat(format.Name), &format);
        EXPECT_EQ(format.Extension.front(), '.') << format.Name;
    }
    EXPECT_EQ(FindOutputFormat("CSV"), nullptr);
}

TEST(OutputFormats, WhatATableIsOpenedWith) {
    TFormatOptions options;
    options.Csv.Encoding = "IBM857";
    TOpenOptions open;
    PaddedFormat().PrepareOpen(options, open);
    EXPECT_EQ(open.TargetCharset, "");
    EXPECT_EQ(open.LocaleOemCodePage, 0) << "the locale's, as the window reads it";

    FindOutputFormat("csv")->PrepareOpen(options, open);
    EXPECT_EQ(open.TargetCharset, "IBM857");
    EXPECT_EQ(open.LocaleOemCodePage, 437);
    EXPECT_EQ(open.SourceCodePage, 0) << "what the table records still comes first";
}

// The csv layout's one warning for what its conversion could not carry; the
// padded layout's "?" are its standard behaviour and never warned of.
TEST(OutputFormats, TheReplacementWarning) {
    const TOutputFormat& csv = *FindOutputFormat("csv");
    TFormatOptions utf8, ibm857;
    ibm857.Csv.Encoding = "IBM857";
    TConversionCounts none, undefined, unmappable, both;
    undefined.Undefined = 2;
    unmappable.Unmappable = 3;
    both.Undefined = 1;
    both.Unmappable = 2;
    EXPECT_EQ(ReplacementWarning(PaddedFormat(), utf8, both, "t.db"), "");
    EXPECT_EQ(ReplacementWarning(csv, utf8, none, "t.db"), "");
    EXPECT_EQ(ReplacementWarning(csv, utf8, undefined, "t.db"),
              "Uyarı: t.db: tablonun kod sayfasında tanımsız 2 bayt yerine U+FFFD yazıldı.");
    EXPECT_EQ(ReplacementWarning(csv, ibm857, unmappable, "t.db"),
              "Uyarı: t.db: IBM857 kodlamasında bulunmayan 3 karakter yerine \"?\" yazıldı.");
    // IBM857 has no replacement character either.
    EXPECT_EQ(ReplacementWarning(csv, ibm857, both, "t.db"),
              "Uyarı: t.db: tablonun kod sayfasında tanımsız 1 bayt yerine \"?\" yazıldı; IBM857 kodlamasında "
              "bulunmayan 2 karakter yerine \"?\" yazıldı.");
}
