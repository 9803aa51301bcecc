/*
 * Checks how a target file comes into being: missing folders are made first, then the file is
 * created anew and left open in the TTextWriter passed in. A folder that can't be made surfaces as
 * an EInOutError from creating the file, and the writer stays closed.
 */
#include "TempDir.h"
#include "engine/Exceptions.h"
#include "export/TargetFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace dorvek;
using namespace dorvek::test;

TEST(TargetFile, ForceDirectoriesCreatesEveryLevel) {
    TempDir dir;
    ForceDirectories(dir / "x/y/z");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    ForceDirectories(dir / "x/y/z"); // already there: nothing happens
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
}

TEST(TargetFile, CreatesTheMissingFoldersAndTheFileAnew) {
    TempDir dir;
    {
        TTextWriter out;
        CreateTargetFile(dir / "a/b/liste", out); // the name as given: no ".Csv" here
        out.Write("new");
        out.Close();
    }
    EXPECT_EQ(ReadFile(dir / "a/b/liste"), "new");
    WriteFile(dir / "a/old.csv", std::string(300, 'x'));
    {
        TTextWriter out;
        CreateTargetFile(dir / "a/old.csv", out);
        // Read while the writer is still open: the 300 old bytes are gone before anything is
        // written.
        EXPECT_EQ(ReadFile(dir / "a/old.csv"), ""); // replaced at once
        out.Close();
    }
}

TEST(TargetFile, AFolderThatCannotBeMadeShowsWhenTheFileIsCreated) {
    TempDir dir;
    WriteFile(dir / "plain", "a file, not a folder");
    TTextWriter out;
    try {
        CreateTargetFile(dir / "plain/sub/out.csv", out);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        // A plain file stands where the path needs a folder, which the system reports as ENOTDIR,
        // not as the ENOENT of a missing one.
        EXPECT_EQ(e.ErrorCode, ENOTDIR);
    }
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(ReadFile(dir / "plain"), "a file, not a folder");
}
