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
        progress = progress < min ? min : (progress > max ? max : progress);
        // Inside the positions that show the same percentage only the position
        // moves: a run sets it once per record, and a division each time shows.
        if (min == min_ && max == max_ && progress >= bandLow_ && progress < bandHigh_) {
            progress_ = progress;
            return;
        }
        int before = PercentDone();
        min_ = min;
        max_ = max;
        progress_ = progress;
        int after = PercentDone();
        SetBand(after);
        if (after != before) PercentChanged(after);
    }

    // The positions whose PercentDone is percent.
    void SetBand(int percent) {
        if (max_ == min_) {
            bandLow_ = INT64_MIN;
            bandHigh_ = INT64_MAX;
            return;
        }
        const std::int64_t range = static_cast<std::int64_t>(max_) - min_;
        bandLow_ = min_ + (percent * range + 99) / 100;
        bandHigh_ = min_ + ((percent + 1) * range + 99) / 100;
    }

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    std::int64_t bandLow_ = 0, bandHigh_ = 0; // empty until the first change
};

} // namespace dorvek
