// The system's words for an error number, in-process. The messages locale is
// C here (read once, at the first call); the Turkish words are tested with
// the program, which can be given a locale of its own.

#include "cli/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

using dorvek::cli::SystemErrorText;
using dorvek::cli::TranslatedSystemErrorText;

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

// Below a message that already ends with the English words, nothing is said
// twice, and nothing for no error.
TEST_F(SystemError, NothingToAddInEnglishOrWithoutAnError) {
    for (int error : {0, ENOENT, ENOTDIR, EACCES}) EXPECT_EQ(TranslatedSystemErrorText(error), "") << error;
}

} // namespace
