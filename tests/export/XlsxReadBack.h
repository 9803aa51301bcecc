#pragma once
// Workbooks read back by a reader nobody here wrote: openpyxl, through
// xlsx_dump.py (see there for what it prints).

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

// The lines joined for a comparison that shows every line of a difference.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

} // namespace dorvek::test
