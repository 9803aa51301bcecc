#include "ConsoleGauge.h"

#include <cstdio>

namespace dorvek::cli {

namespace {
constexpr int kBarWidth = 30;
}

TConsoleGauge::TConsoleGauge(std::string label, bool visible)
    : label_(std::move(label)), visible_(visible) {}

void TConsoleGauge::PercentChanged(int percent) {
    // A run only goes forward: a step back is the gauge set back once the run
    // is over, and the line is about to be cleared, not shown at "0%".
    if (!visible_ || (drawn_ && percent < shown_)) return;
    shown_ = percent;
    int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
}

void TConsoleGauge::Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
    shown_ = 0;
}

} // namespace dorvek::cli
