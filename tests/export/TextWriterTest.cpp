/*
 * Checks the buffered text writer on files, on a full device and on attached descriptors. Rewrite
 * opens a file by name, while Attach borrows a descriptor that stays the caller's. Write and
 * WriteLn then gather text, and Flush or Close hands it to the system, so a failed write can show
 * later than the call that supplied the text. Errors arrive as EInOutError with the system's
 * number and a message chosen by it.
 */
#include "Packets.h"
#include "TempDir.h"
#include "export/TextWriter.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace dorvek;
using namespace dorvek::test;

TEST(TextWriter, MessagesByErrorNumber) {
    struct Case {
        int code;
        const char* message;
    };
    // A few numbers have wording of their own, and EACCES and EROFS share one; others fall back to
    // the bare number. The 28 and 5 are Linux's values for ENOSPC and EIO.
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
    // Pieces of different lengths must join without a gap, and the empty WriteLn adds nothing but
    // the CR LF.
    w.Write(std::string(127, 'x'));
    w.Write("yz");
    w.WriteLn("");
    // Close has to write out what is still buffered, and adds no line end of its own.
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
        // File names on Linux are commonly limited to 255 bytes, so 300 give ENAMETOOLONG.
        w.Rewrite(dir / std::string(300, 'n'));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Invalid filename");
    }
}

TEST(TextWriter, FullDiskFailsOnFlush) {
    TTextWriter w;
    // This device can be opened, but each write to it fails with ENOSPC. The short line stays in
    // the buffer, so the error comes from Flush.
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

TEST(TextWriter, AnAttachedDescriptorIsWrittenButNeverClosed) {
    Packets socket;
    {
        TTextWriter w;
        w.Attach(socket.In());
        EXPECT_TRUE(w.IsOpen());
        w.WriteLn("one");
        EXPECT_TRUE(socket.Take().empty()); // buffered as in a file
        w.Flush();
        // The text and its line end arrive together as one piece.
        EXPECT_EQ(socket.Take(), std::vector<std::string>{"one\r\n"});
        w.Write("two");
        w.Close();
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(socket.Take(), std::vector<std::string>{"two"});
        // F_GETFD gives -1 for a closed descriptor, so any other answer shows that Close left it
        // open.
        EXPECT_NE(::fcntl(socket.In(), F_GETFD), -1);
        w.Attach(socket.In()); // and again, left to the destructor
        w.Write("three");
    }
    EXPECT_NE(::fcntl(socket.In(), F_GETFD), -1);
    EXPECT_TRUE(socket.Take().empty()); // the destructor drops the buffer, as for a file

    TTextWriter w;
    try {
        w.Attach(-1);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EBADF);
        // The right side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(e.what(), "I/O error " + std::to_string(EBADF));
    }
    EXPECT_FALSE(w.IsOpen());
}

// A file of our own is cut back to its last whole piece after a failed write;
// a descriptor from elsewhere may hold what others wrote, and is left as it is.
TEST(TextWriter, AFailedWriteIsCutBackOnlyInAFileOfItsOwn) {
    TempDir dir;
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "own file");
        const std::string name = dir / (attached ? "attached.txt" : "own.txt");
        WriteFile(name, "0123456789");
        // O_APPEND puts new text after the ten digits already there, whereas Rewrite empties the
        // file first.
        int fd = attached ? ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        TTextWriter w;
        if (attached) w.Attach(fd);
        else w.Rewrite(name);
        // "line1" with its CR LF takes 7 bytes, and the limit leaves room for 3 more. That makes
        // 10 bytes for the writer's own file and 20 for the attached one, which starts with 10.
        int code = 0;
        {
            // The first line fits whole, the second only in part.
            FileSizeLimit limit(attached ? 10 + 7 + 3 : 7 + 3);
            w.WriteLn("line1");
            w.Flush();
            w.WriteLn("line2");
            try {
                w.Flush();
            } catch (const EInOutError& e) {
                code = e.ErrorCode;
            }
        }
        EXPECT_EQ(code, EFBIG);
        // The system took "lin" before it failed. The writer's own file is cut back to 7 bytes,
        // while the attached one keeps all 20.
        EXPECT_EQ(ReadFile(name), attached ? "0123456789line1\r\nlin" : "line1\r\n");
        w.Close();
        // Close only lets go of an attached descriptor, so the test closes it itself.
        if (fd >= 0) ::close(fd);
    }
}
