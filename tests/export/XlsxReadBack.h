#pragma once
// Workbooks read back by a reader nobody here wrote: openpyxl, through
// xlsx_dump.py (see there for what it prints).

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dorvek::test {

// The lines xlsx_dump.py prints for the workbook (--rows: the row counts).
// Its output goes to files in dir; a failure of the reader fails the test.
inline std::vector<std::string> ReadBack(const TempDir& dir, const std::string& workbook, bool rowsOnly = false) {
    std::vector<std::string> args = {DORVEK_PYTHON3, DORVEK_XLSX_DUMP};
    if (rowsOnly) args.push_back("--rows");
    args.push_back(workbook);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir / "openpyxl.out", err = dir / "openpyxl.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << DORVEK_PYTHON3 << " could not be started";
    if (spawned != 0) return {};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "openpyxl: " << ReadFile(err);
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The workbook's first sheet as LibreOffice Calc shows it (the texts of its
// number formats), saved as UTF-8 CSV by a headless LibreOffice with a
// profile of its own in dir. Empty, with the test skipped by the caller, where
// LibreOffice is not installed; a run that takes more than two minutes is
// ended, its processes with it.
inline std::string ShownByLibreOffice(const TempDir& dir, const std::string& workbook) {
    const std::string office = "/usr/bin/soffice";
    if (::access(office.c_str(), X_OK) != 0) return {};
    std::vector<std::string> args = {office,
                                     "-env:UserInstallation=file://" + (dir / "libreoffice"),
                                     "--headless",
                                     "--norestore",
                                     "--convert-to",
                                     "csv:Text - txt - csv (StarCalc):44,34,76",
                                     "--outdir",
                                     dir / "shown",
                                     workbook};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = dir / "libreoffice.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A group of its own: LibreOffice starts helpers that a timeout ends too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, office.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(spawned, 0) << office << " could not be started";
    if (spawned != 0) return {};
    int status = 0;
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= 120000) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "LibreOffice did not finish: " << ReadFile(log);
            return {};
        }
        ::usleep(10000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
    const std::string name = workbook.substr(workbook.rfind('/') + 1);
    return ReadFile(dir / ("shown/" + name.substr(0, name.rfind('.')) + ".csv"));
}

// The lines joined for a comparison that shows every line of a difference.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

} // namespace dorvek::test
