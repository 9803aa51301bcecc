#include "StopSignals.h"

#include <cstdio>

#include "engine/Exceptions.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/signalfd.h>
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

void TStopSignals::ExitAsStopped() { dorvek::cli::ExitAsStopped(gCaught); }

void ExitAsStopped(int signal) {
    std::fflush(nullptr);
    ::_exit(128 + signal);
}

// One table's guard: stopped once the run is, its temporary file kept for a
// hard stop. The lock makes a file's making and its guarding one step, as the
// blocked signals do for a run of one table at a time.
class TRunStop::TWorkerGuard final : public TRunGuard {
public:
    explicit TWorkerGuard(const std::atomic<int>& caught) : caught_(caught) {}
    void Check() const override {
        if (caught_.load() != 0) throw EAbort();
    }
    int Caught() const override { return caught_.load(); }
    void Hold() override { lock_.lock(); }
    void Release() override { lock_.unlock(); }
    void Protect(const std::string& file) override {
        std::lock_guard lock(lock_);
        file_ = file;
    }
    // Removes the guarded file and keeps the lock, so that no other is made;
    // false when the table holds the lock too long (a write that does not
    // come back), whose file is then left.
    bool RemoveAndHold() {
        if (!lock_.try_lock_for(std::chrono::seconds(2))) return false;
        if (!file_.empty()) ::unlink(file_.c_str());
        return true;
    }

private:
    const std::atomic<int>& caught_;
    std::recursive_timed_mutex lock_;
    std::string file_;
};

namespace {

std::atomic<int> gRunCaught = 0;

} // namespace

TRunStop::TRunStop(unsigned workers) {
    gRunCaught = 0;
    sigemptyset(&watched_);
    for (int sig : kStopSignals) {
        struct sigaction current {};
        ::sigaction(sig, nullptr, &current);
        if (current.sa_handler != SIG_IGN) sigaddset(&watched_, sig);
    }
    ::pthread_sigmask(SIG_BLOCK, &watched_, &saved_);
    fd_ = ::signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
    for (unsigned i = 0; i < workers; ++i) guards_.push_back(std::make_unique<TWorkerGuard>(gRunCaught));
}

TRunStop::~TRunStop() {
    if (fd_ >= 0) ::close(fd_);
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void TRunStop::Read() {
    signalfd_siginfo info {};
    while (fd_ >= 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        int none = 0;
        if (!gRunCaught.compare_exchange_strong(none, sig)) StopHard(sig);
    }
}

int TRunStop::Caught() const { return gRunCaught.load(); }

TRunGuard& TRunStop::Guard(unsigned worker) { return *guards_.at(worker); }

void TRunStop::StopHard(int sig) {
    for (auto& guard : guards_) guard->RemoveAndHold();
    SetDefault(sig);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    // Not reached: the signal's default ends the program.
    ::_exit(128 + sig);
}

THeldSignals::THeldSignals() {
    const sigset_t set = StopSet();
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

THeldSignals::~THeldSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace dorvek::cli
