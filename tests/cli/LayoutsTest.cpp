// What the run's format says of its targets' names, in-process.

#include "cli/Layouts.h"

#include <gtest/gtest.h>

#include <string>

using namespace dorvek;
using namespace dorvek::cli;

// The export run's rule: an extension is a "." after the last "/".
TEST(CliLayouts, TargetExtensions) {
    TOptions padded, csv;
    csv.Format = FindOutputFormat("csv");
    for (const char* bare : {"liste", "a.b/liste", "./liste"}) {
        EXPECT_EQ(TargetWithExtension(padded, bare), bare + std::string(".Csv"));
        EXPECT_EQ(TargetWithExtension(csv, bare), bare + std::string(".csv"));
    }
    // Standard output's name is never changed, nor a device's.
    for (const char* kept : {"liste.txt", "liste.CSV", "dir/.liste", "liste.", "-", "/dev/null", "/dev/full"}) {
        EXPECT_EQ(TargetWithExtension(padded, kept), kept);
        EXPECT_EQ(TargetWithExtension(csv, kept), kept);
    }
}
