// The progress bar as standard error receives it: drawn as the percentage
// grows, never drawn back at "0%" when the run sets it back, then cleared.

#include "cli/ConsoleGauge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using dorvek::cli::TConsoleGauge;

namespace {

// What standard error receives while the function runs.
template <typename Run>
std::string StandardErrorOf(Run run) {
    std::fflush(stderr);
    char name[] = "/tmp/dorvek-gauge-XXXXXX";
    const int file = ::mkstemp(name);
    ::unlink(name);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    char buf[4096];
    for (ssize_t n, at = 0; (n = ::pread(file, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(file);
    return text;
}

} // namespace

// Four records: a quarter each; 30 places, cut (7.5 -> 7, 22.5 -> 22).
TEST(ConsoleGauge, AFinishedRunIsClearedWithoutGoingBackToZero) {
    const std::string shown = StandardErrorOf([] {
        TConsoleGauge bar("T.DB", true);
        bar.SetMaxValue(4);
        for (int i = 1; i <= 4; ++i) bar.SetProgress(i);
        bar.SetProgress(0);
        bar.Clear();
    });
    EXPECT_EQ(shown, "\rT.DB [#######.......................]  25%"
                     "\rT.DB [###############...............]  50%"
                     "\rT.DB [######################........]  75%"
                     "\rT.DB [##############################] 100%"
                     "\r\033[K");
}

// A run that fails half-way is cleared from where it stopped; a hidden bar writes nothing.
TEST(ConsoleGauge, AFailedRunAndAHiddenBar) {
    EXPECT_EQ(StandardErrorOf([] {
                  TConsoleGauge bar("T.DB", true);
                  bar.SetMaxValue(2);
                  bar.SetProgress(1);
                  bar.SetProgress(0);
                  bar.Clear();
              }),
              "\rT.DB [###############...............]  50%\r\033[K");
    EXPECT_EQ(StandardErrorOf([] {
                  TConsoleGauge bar("T.DB", false);
                  bar.SetMaxValue(2);
                  bar.SetProgress(2);
                  bar.SetProgress(0);
                  bar.Clear();
              }),
              "");
}
