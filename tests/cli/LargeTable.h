#pragma once
// The table on which the runs' memory is measured: one record with a BLOB of
// 48 MiB and a memo of 8 MiB, both in the .MB file.

#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace dorvek::test {

inline std::string BigBlob() {
    std::string blob(48u << 20, '\0');
    std::uint64_t state = 5;
    for (char& c : blob) c = static_cast<char>((state = state * 6364136223846793005ull + 1) >> 56);
    return blob;
}

// Code page 1252: "\xFD" is ý.
inline std::string BigMemo() {
    std::string memo;
    for (int i = 0; memo.size() < (8u << 20); ++i) memo += "sat\xFDr \"" + std::to_string(i) + "\"\r\n";
    return memo;
}

// Writes the table (fields Id, Veri, Not) and its .MB file in a child
// process: a run's peak memory counts the peak of the process that starts
// it, which must stay small until the runs are done. False when the child
// failed.
inline bool WriteBigTable(const std::string& table, const std::string& mb) {
    const pid_t writer = ::fork();
    if (writer < 0) return false;
    if (writer == 0) {
        MbWriter blobs;
        ParadoxWriter w(table, Level::V7);
        w.AddField('I', "Id");
        w.AddField('B', 10, "Veri");
        w.AddField('M', 10, "Not");
        w.AddRecord({1, blobs.Store('B', 10, BigBlob(), BlobPlace::Single),
                     blobs.Store('M', 10, BigMemo(), BlobPlace::Single)});
        w.Finish();
        blobs.Write(mb);
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace dorvek::test
