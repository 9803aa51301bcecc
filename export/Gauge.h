#pragma once
// The rules of a progress gauge, shared by the window's gauge and the
// command-line progress bar: they differ only in how they show the share.

#include "engine/Exceptions.h"

#include <climits>
#include <cstdint>
#include <string>

namespace dorvek {

class TCustomGauge {
public:
    virtual ~TCustomGauge() = default;

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }

    // A maximum below the minimum is refused; the position is clamped into the new range.
    void SetMaxValue(int value) {
        if (value < min_)
            throw EInvalidOperation("Value must be between " + std::to_string(min_ + 1) + " and " +
                                    std::to_string(INT_MAX));
        Update(min_, value, progress_);
    }
    // A minimum above the maximum is refused likewise.
    void SetMinValue(int value) {
        if (value > max_)
            throw EInvalidOperation("Value must be between " + std::to_string(INT_MIN) + " and " +
                                    std::to_string(max_ - 1));
        Update(value, max_, progress_);
    }
    // Clamped into [MinValue, MaxValue].
    void SetProgress(int value) { Update(min_, max_, value); }

    // The completed share as a whole percentage, cut; 0 when the range is empty.
    int PercentDone() const {
        if (max_ == min_) return 0;
        return static_cast<int>((static_cast<std::int64_t>(progress_) - min_) * 100 /
                                (static_cast<std::int64_t>(max_) - min_));
    }

protected:
    // Called when the whole percentage changed: the one moment to redraw.
    virtual void PercentChanged(int /*percent*/) {}

private:
    void Update(int min, int max, int progress) {
        int before = PercentDone();
        min_ = min;
        max_ = max;
        progress_ = progress < min_ ? min_ : (progress > max_ ? max_ : progress);
        int after = PercentDone();
        if (after != before) PercentChanged(after);
    }

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};

} // namespace dorvek
