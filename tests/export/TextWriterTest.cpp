#include "TempDir.h"
#include "export/TargetFile.h"
#include "export/TextWriter.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace dorvek;
using namespace dorvek::test;

TEST(TextWriter, MessagesByErrorNumber) {
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {ENOENT, "File not found"},     {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"}, {EACCES, "File access denied"},
        {EROFS, "File access denied"},  {ENOSPC, "I/O error 28"},
        {EIO, "I/O error 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(InOutErrorMessage(c.code), c.message) << c.code;
}

TEST(TextWriter, BuffersLinesEndsThemWithCrLfAndWritesOutOnClose) {
    TempDir dir;
    TTextWriter w;
    w.Rewrite(dir / "f.txt");
    std::string longLine(300, 'L');
    w.Write("ab");
    w.WriteLn("cd");
    w.WriteLn(longLine);
    w.Flush();
    EXPECT_EQ(ReadFile(dir / "f.txt"), "abcd\r\n" + longLine + "\r\n");
    w.Write(std::string(127, 'x'));
    w.Write("yz");
    w.WriteLn("");
    w.Write("tail");
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(ReadFile(dir / "f.txt"),
              "abcd\r\n" + longLine + "\r\n" + std::string(127, 'x') + "yz\r\ntail");
}

TEST(TextWriter, RewriteRaisesWithTheSystemsNumber) {
    TempDir dir;
    TTextWriter w;
    try {
        w.Rewrite(dir / "missing/f.txt");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_STREQ(e.what(), "File not found");
    }
    try {
        w.Rewrite(dir / std::string(300, 'n'));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Invalid filename");
    }
}

TEST(TextWriter, FullDiskFailsOnFlush) {
    TTextWriter w;
    w.Rewrite("/dev/full");
    w.WriteLn("line");
    try {
        w.Flush();
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENOSPC);
        EXPECT_STREQ(e.what(), "I/O error 28");
    }
}

TEST(TextWriter, ForceDirectoriesCreatesEveryLevel) {
    TempDir dir;
    ForceDirectories(dir / "x/y/z");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    ForceDirectories(dir / "x/y/z"); // already there: nothing happens
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
}
