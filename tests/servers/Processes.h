#pragma once
// Programs for the real-server tests: clients run to their end with their
// output caught, servers started in a folder of their own that a keeper
// process removes, with the servers stopped first, however the test program
// ends (a failed test, a crash, a kill by CTest's timeout).

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dorvek::test {

// A system user to run a program as (PostgreSQL refuses to run as root).
struct TRunAs {
    uid_t Uid;
    gid_t Gid;
};
// The user "postgres" when this program runs as root; nothing otherwise.
std::optional<TRunAs> PostgresUserWhenRoot();

struct TRunResult {
    int Status = -1; // the exit status; -1 when it did not exit
    bool TimedOut = false;
    std::string Out, Err;
    bool Ok() const { return Status == 0 && !TimedOut; }
    std::string Shown() const; // for failure messages
};

struct TRunOptions {
    std::string Input;                  // a file for standard input; /dev/null when empty
    int TimeoutSeconds = 120;           // then it is killed
    std::optional<TRunAs> As;
    std::vector<std::string> Environment; // added to this program's ("NAME=value")
};

// Runs argv (argv[0] looked up in PATH) to its end.
TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options = {});

// A fresh folder for one server under the temporary folder (/tmp when that
// path is long: a Unix socket's path is short), readable by all.
class TServerFolder {
public:
    explicit TServerFolder(const std::string& prefix);
    // Stops the servers and removes the folder, and waits until that is done.
    ~TServerFolder();
    TServerFolder(const TServerFolder&) = delete;
    TServerFolder& operator=(const TServerFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Starts argv as a server process in a session of its own, its standard
    // output and error into log, and waits until it tells systemd's way
    // (READY=1 on $NOTIFY_SOCKET) that it takes connections. False, with
    // why, when it ends or stays silent for timeoutSeconds first.
    bool StartServer(const std::vector<std::string>& argv, const std::string& log, const std::optional<TRunAs>& as,
                     std::string& why, int timeoutSeconds = 120);

private:
    std::string path_;
    pid_t keeper_ = -1;
    int control_ = -1; // the keeper's pipe: server pids go in, its end means "clean up"
    std::vector<pid_t> servers_;
};

} // namespace dorvek::test
