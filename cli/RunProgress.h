#pragma once
// The progress line of a run over many tables on standard error, drawn only
// while standard error is a terminal: the tables done of all, the records
// done, the time left as the bytes of the tables done let it be estimated,
// and the tables being converted.

#include "export/Gauge.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

// What the line shows.
struct TProgressFacts {
    std::size_t TablesDone = 0, Tables = 0;
    std::uint64_t Records = 0;
    std::optional<double> SecondsLeft;
    std::vector<std::string> Converting; // as shown
};

// The line, at most width - 1 characters wide, so that the terminal never
// wraps it: "12/400 tablo, 240000 kayıt, kalan ~1 dk 20 sn: A.DB, B.DB".
std::string ProgressText(const TProgressFacts& facts, std::size_t width);

class TRunProgress {
public:
    // bytes: the sizes of all the run's tables; slots: how many are converted at once.
    TRunProgress(bool visible, std::size_t tables, std::uint64_t bytes, unsigned slots);
    bool Visible() const { return visible_; }

    // From any thread. A slot's table: started, at its record of so many, done.
    void Started(unsigned slot, const std::string& shownName, std::uint64_t bytes);
    void Advanced(unsigned slot, int record, int of);
    void Finished(unsigned slot, std::uint64_t records);
    // A table done without being converted (passed over).
    void Passed(std::uint64_t bytes);

    // In the main thread: redraws the line (not more often than every tenth
    // of a second unless forced), or takes it off the terminal.
    void Draw(bool force = false);
    void Clear();

private:
    struct TSlot {
        bool Busy = false;
        std::string Name;
        std::uint64_t Bytes = 0;
        int Record = 0, Of = 0;
    };
    TProgressFacts Facts(std::chrono::steady_clock::time_point now) const;

    const bool visible_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::size_t tables_, tablesDone_ = 0;
    std::uint64_t bytes_, bytesDone_ = 0, records_ = 0;
    std::vector<TSlot> slots_;
    std::chrono::steady_clock::time_point drawnAt_{};
    bool drawn_ = false;
};

// A table's gauge in a run: its records go into the run's line; draw: the
// line is redrawn from here (a run of one table at a time, in the main thread).
class TRunGauge final : public TCustomGauge {
public:
    TRunGauge(TRunProgress& progress, unsigned slot, bool draw) : progress_(progress), slot_(slot), draw_(draw) {}

protected:
    void PercentChanged(int) override {
        progress_.Advanced(slot_, Progress(), MaxValue());
        if (draw_) progress_.Draw();
    }

private:
    TRunProgress& progress_;
    unsigned slot_;
    bool draw_;
};

} // namespace dorvek::cli
