// The stop signals in-process: noted, held back, left alone when ignored, and
// a second one that removes the guarded file and ends the program at once.

#include "cli/StopSignals.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using dorvek::cli::THeldSignals;
using dorvek::cli::TStopSignals;

namespace {

extern "C" void OwnHandler(int) {}

using Handler = void (*)(int);

Handler Current(int sig) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

} // namespace

TEST(StopSignals, ASignalIsNotedAndChecked) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        TStopSignals stop;
        EXPECT_EQ(stop.Caught(), 0);
        EXPECT_NO_THROW(stop.Check());
        ::raise(sig);
        EXPECT_EQ(stop.Caught(), sig);
        EXPECT_THROW(stop.Check(), dorvek::EAbort);
    }
}

TEST(StopSignals, HeldSignalsArriveWhenReleased) {
    for (int sig : {SIGINT, SIGQUIT}) {
        TStopSignals stop;
        {
            THeldSignals held;
            ::raise(sig);
            EXPECT_EQ(stop.Caught(), 0);
        }
        EXPECT_EQ(stop.Caught(), sig);
    }
}

// What the signals did before comes back; an ignored one is never taken over.
TEST(StopSignals, TheCallersSettingsStay) {
    const Handler oldTerm = std::signal(SIGTERM, OwnHandler);
    const Handler oldHup = std::signal(SIGHUP, SIG_IGN);
    {
        TStopSignals stop;
        EXPECT_NE(Current(SIGTERM), OwnHandler);
        EXPECT_EQ(Current(SIGHUP), SIG_IGN);
        ::raise(SIGHUP);
        EXPECT_EQ(stop.Caught(), 0);
    }
    EXPECT_EQ(Current(SIGTERM), OwnHandler);
    EXPECT_EQ(Current(SIGHUP), SIG_IGN);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
}

TEST(StopSignalsDeathTest, AStoppedRunEndsWith128PlusTheSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        EXPECT_EXIT(
            {
                TStopSignals stop;
                ::raise(sig);
                stop.ExitAsStopped();
            },
            testing::ExitedWithCode(128 + sig), "");
}

// A run held where it cannot check: the second signal removes the guarded
// file itself and ends the program.
TEST(StopSignalsDeathTest, ASecondSignalRemovesTheGuardedFileAndEndsAtOnce) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("dorvek-guarded-" + std::to_string(::getpid()));
    std::ofstream(file) << "half";
    EXPECT_EXIT(
        {
            TStopSignals stop;
            {
                THeldSignals held;
                stop.Guard(file.string());
            }
            ::raise(SIGINT);
            ::raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
    EXPECT_FALSE(std::filesystem::exists(file));

    // Unguarded, the file stays.
    std::ofstream(file) << "whole";
    EXPECT_EXIT(
        {
            TStopSignals stop;
            stop.Guard(file.string());
            stop.Unguard();
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

// Past the file size limit a write fails with EFBIG; the signal would end the
// program before the run could take its temporary file back.
TEST(StopSignalsDeathTest, TheFileSizeSignalIsIgnored) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("dorvek-fsize-" + std::to_string(::getpid()));
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            dorvek::cli::IgnoreFileSizeSignal();
            rlimit small {};
            small.rlim_cur = small.rlim_max = 16;
            ::setrlimit(RLIMIT_FSIZE, &small);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const char bytes[32] = {};
            const bool failed = ::write(fd, bytes, sizeof bytes) == 16 && ::write(fd, bytes, 16) < 0 && errno == EFBIG;
            std::_Exit(failed ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
    std::filesystem::remove(file);
}
