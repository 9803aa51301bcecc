#pragma once
// dorvek-cli as a process, for the end-to-end suites: a folder of its own per
// test, and a run with nothing from the caller's environment but the locale.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dorvek::test {

inline std::string ReadFile(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TCliResult {
    int status = -1;  // the exit status; -1 when it did not exit
    int signal = 0;   // the signal that ended it, if one did
    bool timedOut = false;
    long peakKb = 0; // the run's peak resident memory
    std::string out, err;
};

// Where a run's standard output and error go; by default into the files
// "stdout" and "stderr" in the test's folder, which the result then holds.
struct TCliStreams {
    std::string Out, Err;  // other files for them (/dev/full, ...)
    int OutFd = -1;        // a descriptor to use as standard output instead (a pipe's end)
    bool CloseOut = false; // run with standard output closed
    int TimeoutSeconds = 60; // then the run is killed: a hang fails the test, not the suite
    std::vector<std::string> Environment; // more variables for the run ("LOCPATH=...")
};

// Spawns dorvek-cli with the locale, PATH and environment as its whole
// environment, standard input from /dev/null and the actions' descriptors;
// -1 when it could not be started.
inline pid_t SpawnCli(const std::string& cli, std::vector<std::string> args, const std::string& locale,
                      std::vector<std::string> environment, posix_spawn_file_actions_t& actions) {
    environment.insert(environment.begin(), "PATH=/usr/bin:/bin");
    if (!locale.empty()) environment.insert(environment.begin(), "LC_ALL=" + locale);
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    return posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// Waits for a started run and notes how it ended in r.
inline void WaitForCli(pid_t pid, TCliResult& r, int timeoutSeconds = 60) {
    int status = 0;
    rusage usage{};
    for (int waited = 0; ::wait4(pid, &status, WNOHANG, &usage) == 0; waited += 10) {
        if (waited >= timeoutSeconds * 1000) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) && !r.timedOut ? WTERMSIG(status) : 0;
    r.peakKb = usage.ru_maxrss;
}

// Starts dorvek-cli with outFd and errFd as its standard output and error,
// for a test that reads or holds them while it runs; the caller waits for it.
inline pid_t StartCli(const std::string& cli, std::vector<std::string> args, int outFd, int errFd,
                      const std::string& locale = "C") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    const pid_t pid = SpawnCli(cli, std::move(args), locale, {}, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Standard input is /dev/null, never a terminal: a protected table would ask
// for its password. SIGPIPE is left as the caller has it. An empty locale
// leaves LC_ALL unset; more holds further variables ("LANG=...").
inline TCliResult RunCli(const std::string& cli, std::vector<std::string> args, const std::filesystem::path& dir,
                         const std::string& locale = "C", const TCliStreams& streams = {},
                         const std::vector<std::string>& more = {}) {
    const std::string outName = streams.Out.empty() ? (dir / "stdout").string() : streams.Out;
    const std::string errName = streams.Err.empty() ? (dir / "stderr").string() : streams.Err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.CloseOut)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (streams.OutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.OutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TCliResult r;
    std::vector<std::string> environment = streams.Environment;
    environment.insert(environment.end(), more.begin(), more.end());
    if (const pid_t pid = SpawnCli(cli, std::move(args), locale, std::move(environment), actions); pid > 0)
        WaitForCli(pid, r, streams.TimeoutSeconds);
    posix_spawn_file_actions_destroy(&actions);
    if (streams.Out.empty() && streams.OutFd < 0 && !streams.CloseOut) r.out = ReadFile(outName);
    if (streams.Err.empty()) r.err = ReadFile(errName);
    return r;
}

// Reads what a program on a pseudo-terminal shows until it ends (or shows
// nothing for half a minute), waits for it and closes the terminal: its wait
// status.
inline int DrainTerminal(pid_t pid, int master, std::string& shown) {
    char buf[65536];
    for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 30000) == 1;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    return status;
}

// Runs dorvek-cli in the C locale on a pseudo-terminal (standard input,
// output and error; standard error into errFile instead when given) and
// types each answer after each password question; out holds everything the
// terminal showed.
inline TCliResult RunOnTerminal(const std::string& cli, std::vector<std::string> args,
                                std::vector<std::string> answers, const std::string& errFile = "") {
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::setenv("LC_ALL", "C", 1);
        if (!errFile.empty()) ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    TCliResult r;
    if (pid < 0) return r;
    std::size_t answered = 0, asked = 0;
    while (true) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) {
            ::kill(pid, SIGKILL);  // a hang fails the test, not the suite
            break;
        }
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
        for (std::size_t at = 0; (at = r.out.find("parolası: ", at)) != std::string::npos; at += 1) ++asked;
        const std::size_t questions = asked;
        asked = 0;
        while (answered < questions && answered < answers.size()) {
            const std::string line = answers[answered++] + "\n";
            (void)!::write(master, line.data(), line.size());
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Watches a folder for a run's temporary file, made before the run starts so
// that nothing is missed: a file without a name shows as opened under "#" and
// its inode number, a named one as created under its hidden prefix.
class TTemporaryFileWatch {
public:
    explicit TTemporaryFileWatch(const std::filesystem::path& folder)
        : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        EXPECT_GE(watch_, 0);
        EXPECT_GE(::inotify_add_watch(watch_, folder.c_str(), IN_CREATE | IN_OPEN), 0);
    }
    ~TTemporaryFileWatch() { ::close(watch_); }
    TTemporaryFileWatch(const TTemporaryFileWatch&) = delete;
    TTemporaryFileWatch& operator=(const TTemporaryFileWatch&) = delete;

    // True once the file appeared ("." + the target's name + "." for a named
    // one); false when nothing came for half a minute.
    bool Wait(const std::string& namedPrefix) {
        alignas(inotify_event) char events[4096];
        for (pollfd p{watch_, POLLIN, 0}; ::poll(&p, 1, 30000) == 1;) {
            const ssize_t n = ::read(watch_, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = e->len > 0 ? e->name : "";
                if (((e->mask & IN_OPEN) && name.rfind('#', 0) == 0) ||
                    ((e->mask & IN_CREATE) && name.rfind(namedPrefix, 0) == 0))
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return false;
    }

private:
    int watch_;
};

// A fresh folder per test under the temporary folder, removed afterwards.
class TTempDirTest : public ::testing::Test {
protected:
    explicit TTempDirTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (prefix_ + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;

private:
    std::string prefix_;
};

} // namespace dorvek::test
