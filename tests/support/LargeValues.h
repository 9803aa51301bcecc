#pragma once
// Values far larger than a line, for the tests of memory: a BLOB of 48 MiB
// and a memo of 8 MiB, and the tables that hold them written by a child
// process, so that the peak memory of the runs the test starts next (which
// begins at the peak of the process that starts them) stays their own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace dorvek::test {

// 48 MiB of pseudo-random bytes, every byte value among them.
inline std::string BigBlob() {
    std::string blob(48u << 20, '\0');
    std::uint64_t state = 5;
    for (char& c : blob) c = static_cast<char>((state = state * 6364136223846793005ull + 1) >> 56);
    return blob;
}

// 8 MiB of text in code page 1252: lines with "ý" (FD) and quotes, CR LF.
inline std::string BigMemo() {
    std::string memo;
    for (int i = 0; memo.size() < (8u << 20); ++i) memo += "sat\xFDr \"" + std::to_string(i) + "\"\r\n";
    return memo;
}

// Runs write in a child process; true when it ended without a failure.
template <class F>
bool WrittenByChild(F write) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            write();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace dorvek::test
