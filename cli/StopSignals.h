#pragma once
// The signals that ask dorvek-cli to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// while it writes a temporary file: the run notices them between two records,
// removes what it wrote and then ends with the status a shell gives a program
// that a signal stopped: 128 plus the signal (130, 143, 129, 131).

#include <csignal>
#include <string>

namespace dorvek::cli {

class TStopSignals {
public:
    // Catches the four signals, except one the caller had ignored (a job
    // started with nohup keeps running through the hang-up it asked to miss).
    TStopSignals();
    // Puts back what the signals did before.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The signal that asked the run to stop; 0 while none did.
    int Caught() const;
    // Raises EAbort once a signal asked the run to stop.
    void Check() const;

    // The file a second signal removes before it ends the program at once:
    // the run may be held in a write that does not come back. Set and clear
    // it inside a THeldSignals. An empty name guards nothing (a file without
    // a name needs no removing).
    void Guard(const std::string& fileName);
    void Unguard();

    // Ends the program with 128 plus the caught signal.
    [[noreturn]] void ExitAsStopped();

private:
    bool installed_[4] = {};
};

// Holds the stop signals back while it lives, so that a file is made and
// guarded, or renamed and unguarded, in one step.
class THeldSignals {
public:
    // Blocks the stop signals for the process.
    THeldSignals();
    // Puts the signal mask back: what arrived meanwhile is delivered now.
    ~THeldSignals();

private:
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;
    sigset_t saved_;
};

// A write past the file size limit (ulimit -f) fails with EFBIG, which the
// run reports and cleans up after, instead of SIGXFSZ ending the program
// with its temporary file left behind.
void IgnoreFileSizeSignal();

} // namespace dorvek::cli
