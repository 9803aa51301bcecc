#pragma once
// The progress bar of dorvek-cli on standard error: drawn only while standard
// error is a terminal, redrawn when the whole percentage grows (never back to
// "0%" after "100%": a gauge set back is cleared, not drawn).

#include "export/Gauge.h"

#include <string>

namespace dorvek::cli {

class TConsoleGauge final : public TCustomGauge {
public:
    // label: what is being converted, shown before the bar.
    TConsoleGauge(std::string label, bool visible);
    // Removes the bar from the line, so that what follows starts clean.
    void Clear();

protected:
    void PercentChanged(int percent) override;

private:
    std::string label_;
    bool visible_;
    bool drawn_ = false;
    int shown_ = 0; // the percentage on the line while drawn_
};

} // namespace dorvek::cli
