// The system's words for an error number, in-process. The messages locale is
// C here (read once, at the first call); the Turkish words are tested with
// the program, which can be given a locale of its own.

#include "cli/SystemError.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

using dorvek::cli::SourceErrorText;
using dorvek::cli::SystemErrorText;

class SystemError : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("LANGUAGE");
    }
};

TEST_F(SystemError, TheSystemsWordsForANumber) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");
}

// Only a file source's failure with an error number has words to add, and
// none where they are the English ones its message already gives.
TEST_F(SystemError, NothingToAddBelowOtherFailuresOrTheSameEnglish) {
    const dorvek::EFileSourceError missing("Cannot open table 'a.db': No such file or directory", "a.db", ENOENT,
                                           "No such file or directory");
    const dorvek::EFileSourceError fifo("Cannot open table 'f.db': not a regular file", "f.db", 0,
                                        "not a regular file");
    const dorvek::EInOutError full("I/O error 28", ENOSPC);
    const dorvek::EDatabaseError damaged("Table 'a.db': block 3 is cut off by the end of the file");
    for (const std::exception_ptr& failure :
         {std::make_exception_ptr(missing), std::make_exception_ptr(fifo), std::make_exception_ptr(full),
          std::make_exception_ptr(damaged), std::exception_ptr()})
        EXPECT_EQ(SourceErrorText(failure), "");
    // What the engine says differs from the system's words: those are added.
    const dorvek::EFileSourceError other("Cannot open table 'a.db': gone", "a.db", ENOENT, "gone");
    EXPECT_EQ(SourceErrorText(std::make_exception_ptr(other)), "No such file or directory");
}

} // namespace
