#include "Processes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dorvek::test {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// In a child between fork and exec: only async-signal-safe calls.
void BecomeUser(const std::optional<TRunAs>& as) {
    if (!as) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(as->Gid) != 0 || ::setuid(as->Uid) != 0) ::_exit(126);
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& more) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& m : more) {
        const std::string name = m.substr(0, m.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(m);
    }
    return env;
}

// Waits for a process to end, at most until the deadline; true when it did.
bool WaitForEnd(int pidfd, Clock::time_point deadline) {
    pollfd p{pidfd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The keeper: takes server pids from the pipe until its end, then stops each
// server (SIGTERM, SIGKILL after a minute) and removes the folder.
[[noreturn]] void Keep(int control, const std::string& folder) {
    std::vector<pid_t> servers;
    std::string pending;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(control, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t line; (line = pending.find('\n')) != std::string::npos; pending.erase(0, line + 1))
            servers.push_back(static_cast<pid_t>(std::atol(pending.substr(0, line).c_str())));
    }
    for (pid_t server : servers) {
        const int pidfd = PidFd(server);
        if (pidfd < 0) continue; // already gone
        ::kill(server, SIGTERM);
        if (!WaitForEnd(pidfd, Clock::now() + std::chrono::seconds(60))) {
            ::kill(server, SIGKILL);
            WaitForEnd(pidfd, Clock::now() + std::chrono::seconds(10));
        }
        ::close(pidfd);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ::_exit(0);
}

} // namespace

std::optional<TRunAs> PostgresUserWhenRoot() {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* user = ::getpwnam("postgres");
    if (!user) throw std::runtime_error("running as root, but there is no user 'postgres' to run PostgreSQL as");
    return TRunAs{user->pw_uid, user->pw_gid};
}

std::string TRunResult::Shown() const {
    return "status " + std::to_string(Status) + (TimedOut ? " (timed out)" : "") + "\nstdout: " +
           Out.substr(0, 2000) + "\nstderr: " + Err.substr(0, 4000);
}

TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) Fail("pipe");
    std::vector<std::string> args = argv, env = EnvironmentWith(options.Environment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    const std::string input = options.Input.empty() ? "/dev/null" : options.Input;
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork");
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        if (in < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        BecomeUser(options.As);
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    TRunResult r;
    const auto deadline = Clock::now() + std::chrono::seconds(options.TimeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&r.Out, &r.Err};
    int open = 2;
    while (open > 0) {
        const int n = ::poll(fds, 2, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r.TimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!r.TimedOut && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    return r;
}

TServerFolder::TServerFolder(const std::string& prefix) {
    std::string base = std::filesystem::temp_directory_path().string();
    if (base.size() > 40) base = "/tmp";
    std::string pattern = base + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp " + pattern);
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) Fail("pipe");
    keeper_ = ::fork();
    if (keeper_ < 0) Fail("fork");
    if (keeper_ == 0) {
        // Out of the test's process group, so that a kill of the group leaves
        // it to clean up; and holding none of the test's descriptors, so that
        // whoever reads the test's output sees it end with the test.
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::dup2(pipe[0], 3);
        ::close_range(4, ~0U, 0);
        Keep(3, path_);
    }
    ::close(pipe[0]);
    control_ = pipe[1];
}

TServerFolder::~TServerFolder() {
    ::close(control_);
    int status = 0;
    while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {}
    for (pid_t server : servers_)
        while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {}
}

bool TServerFolder::StartServer(const std::vector<std::string>& argv, const std::string& log,
                                const std::optional<TRunAs>& as, std::string& why, int timeoutSeconds) {
    const std::string socketPath = *this / ("notify-" + std::to_string(servers_.size()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        why = "socket path too long: " + socketPath;
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (notify < 0 || ::bind(notify, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("notify socket " + socketPath);
    ::chmod(socketPath.c_str(), 0666);

    std::vector<std::string> args = argv, env = EnvironmentWith({"NOTIFY_SOCKET=" + socketPath});
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork");
    if (pid == 0) {
        ::setsid();
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (as && ::fchown(out, as->Uid, as->Gid) != 0) ::_exit(126);
        BecomeUser(as);
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    servers_.push_back(pid);
    const std::string line = std::to_string(pid) + "\n";
    if (::write(control_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Fail("keeper pipe");

    const int pidfd = PidFd(pid);
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    bool ready = false;
    why.clear();
    while (!ready && why.empty()) {
        pollfd fds[2] = {{notify, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int n = ::poll(fds, 2, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = "no READY=1 within " + std::to_string(timeoutSeconds) + " s";
        } else if (fds[0].revents) {
            char message[4096];
            const ssize_t got = ::recv(notify, message, sizeof message - 1, 0);
            if (got > 0 && std::string_view(message, static_cast<std::size_t>(got)).find("READY=1") !=
                               std::string_view::npos)
                ready = true;
        } else if (fds[1].revents) {
            why = "the server ended";
        }
    }
    ::close(pidfd);
    ::close(notify);
    if (!ready) {
        std::ifstream in(log);
        why += " (" + argv[0] + "); its log:\n" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return ready;
}

} // namespace dorvek::test
