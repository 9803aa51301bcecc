#include "ConsoleGauge.h"

#include <cstdio>

namespace dorvek::cli {

namespace {
constexpr int kBarWidth = 30;
}

TConsoleGauge::TConsoleGauge(std::string label, bool visible)
    : label_(std::move(label)), visible_(visible) {}

void TConsoleGauge::PercentChanged(int percent) {
    if (!visible_) return;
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
}

} // namespace dorvek::cli
