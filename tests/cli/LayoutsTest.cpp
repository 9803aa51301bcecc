// The layout a run asks for, in-process: which line builder, what the table
// is opened with, the target's extension and the warning's text.

#include "cli/Layouts.h"
#include "export/CsvLayout.h"
#include "export/PaddedLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace dorvek;
using namespace dorvek::cli;

namespace {

TOptions CsvOptions(const std::string& encoding = "UTF-8") {
    TOptions o;
    o.Format = TOutputFormat::Csv;
    o.Csv.Encoding = encoding;
    return o;
}

} // namespace

TEST(CliLayouts, TheLayoutAndTheOpenOptionsFollowTheFormat) {
    const TFormatSettings settings;
    const TOptions padded;
    EXPECT_NE(dynamic_cast<TPaddedLayout*>(MakeLayout(padded, settings).get()), nullptr);
    TOpenOptions open;
    open.LocaleOemCodePage = 0;
    ApplyOutputEncoding(padded, open);
    EXPECT_EQ(open.TargetCharset, "");
    EXPECT_EQ(open.LocaleOemCodePage, 0) << "the locale's, as the window reads it";

    TOptions csv = CsvOptions("IBM857");
    csv.Csv.Delimiter = ';';
    const auto layout = MakeLayout(csv, settings);
    const auto* csvLayout = dynamic_cast<TCsvLayout*>(layout.get());
    ASSERT_NE(csvLayout, nullptr);
    EXPECT_EQ(csvLayout->Options().Delimiter, ';');
    ApplyOutputEncoding(csv, open);
    EXPECT_EQ(open.TargetCharset, "IBM857");
    EXPECT_EQ(open.LocaleOemCodePage, 437);
    EXPECT_EQ(open.SourceCodePage, 0) << "what the table records still comes first";
}

// The export run's rule: an extension is a "." after the last "/".
TEST(CliLayouts, TargetExtensions) {
    const TOptions padded, csv = CsvOptions();
    for (const char* bare : {"liste", "a.b/liste", "./liste"}) {
        EXPECT_EQ(TargetWithExtension(padded, bare), bare + std::string(".Csv"));
        EXPECT_EQ(TargetWithExtension(csv, bare), bare + std::string(".csv"));
    }
    // Standard output's name is never changed, nor a device's.
    for (const char* kept : {"liste.txt", "liste.CSV", "dir/.liste", "liste.", "-", "/dev/null", "/dev/full"}) {
        EXPECT_EQ(TargetWithExtension(padded, kept), kept);
        EXPECT_EQ(TargetWithExtension(csv, kept), kept);
    }
    EXPECT_EQ(TargetExtension(padded), ".Csv");
    EXPECT_EQ(TargetExtension(csv), ".csv");
}

// Before a table has been read nothing was replaced; the padded layout never warns.
TEST(CliLayouts, NoWarningWithoutReplacements) {
    const TFormatSettings settings;
    EXPECT_EQ(ReplacementWarning(*MakeLayout(TOptions{}, settings), "t.db"), "");
    EXPECT_EQ(ReplacementWarning(*MakeLayout(CsvOptions(), settings), "t.db"), "");
}
