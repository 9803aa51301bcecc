#include "StopSignals.h"

#include <cstdio>

#include "engine/Exceptions.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace dorvek::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t gCaught = 0;
// The guarded file for the handler, which may not allocate: written only while
// the signals are held. A longer name is not guarded; the run's own clean-up
// still removes the file.
char gGuarded[PATH_MAX];
volatile std::sig_atomic_t gHaveGuarded = 0;
struct sigaction gPrevious[std::size(kStopSignals)];

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    return set;
}

void SetDefault(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

extern "C" void NoteStop(int sig) {
    if (gCaught == 0) {
        gCaught = sig;
        return;
    }
    // Asked again: the run has not come round to stopping, so it ends now.
    if (gHaveGuarded) ::unlink(gGuarded);
    SetDefault(sig);
    ::raise(sig); // delivered as the handler returns
}

} // namespace

TStopSignals::TStopSignals() {
    gCaught = 0;
    struct sigaction action {};
    action.sa_handler = NoteStop;
    action.sa_mask = StopSet();
    // No SA_RESTART: a write held up by a full pipe or a stopped terminal
    // comes back, and the run gets to its check.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction previous {};
        ::sigaction(kStopSignals[i], nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        if (::sigaction(kStopSignals[i], &action, &gPrevious[i]) == 0) installed_[i] = true;
    }
}

TStopSignals::~TStopSignals() {
    gHaveGuarded = 0;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (installed_[i]) ::sigaction(kStopSignals[i], &gPrevious[i], nullptr);
}

int TStopSignals::Caught() const { return gCaught; }

void TStopSignals::Check() const {
    if (gCaught != 0) throw EAbort();
}

void TStopSignals::Guard(const std::string& fileName) {
    gHaveGuarded = 0;
    if (fileName.empty() || fileName.size() >= sizeof gGuarded) return;
    std::memcpy(gGuarded, fileName.c_str(), fileName.size() + 1);
    gHaveGuarded = 1;
}

void TStopSignals::Unguard() { gHaveGuarded = 0; }

void TStopSignals::ExitAsStopped() {
    const int sig = gCaught;
    std::fflush(nullptr);
    ::_exit(128 + sig);
}

THeldSignals::THeldSignals() {
    const sigset_t set = StopSet();
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

THeldSignals::~THeldSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace dorvek::cli
