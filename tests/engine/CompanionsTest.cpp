// A table's companion files by name: the whole name ignoring the case of
// ASCII letters, the exact spelling first; the .MB found that way, and what
// is said when what stands there is no regular file or is cut while read.
#include "engine/BlobFile.h"
#include "engine/Companions.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxFormat.h"
#include "tests/support/MbWriter.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dorvek {
namespace {

namespace fs = std::filesystem;

class Companions : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvek-companions-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Make(const std::string& name, const std::string& bytes = "x") const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // Every name left, so that each case starts from an empty folder.
    void Clear() const {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    }

    std::string dir_;
};

TEST_F(Companions, TheExactSpellingThenEveryOtherCaseInByteOrder) {
    EXPECT_EQ(CompanionPath("d/HERCULES.DB", "MB"), "d/HERCULES.MB");
    EXPECT_EQ(CompanionPath("d/hercules.db", "MB"), "d/hercules.mb");
    EXPECT_EQ(CompanionPath("d/Hercules.Db", "MB"), "d/Hercules.MB");
    EXPECT_EQ(CompanionPath("d.x/memo", "MB"), "d.x/memo.MB");
    EXPECT_EQ(CompanionPath(".db", "MB"), ".db.MB");
    EXPECT_EQ(CompanionPath("T.DB", "px"), "T.PX");

    struct Case {
        const char* table;
        std::vector<std::string> files;
        std::vector<std::string> found; // in order
    };
    const Case cases[] = {
        {"HERCULES.DB", {"hercules.mb"}, {"hercules.mb"}},
        {"hercules.db", {"HERCULES.MB"}, {"HERCULES.MB"}},
        {"HERCULES.DB", {"hercules.mb", "HERCULES.MB"}, {"HERCULES.MB", "hercules.mb"}},
        {"hercules.db", {"HERCULES.MB", "hercules.mb"}, {"hercules.mb", "HERCULES.MB"}},
        // 'H' (0x48) comes before 'h' (0x68).
        {"HERCULES.DB", {"hercules.Mb", "Hercules.mB"}, {"Hercules.mB", "hercules.Mb"}},
        // Not the table's: another base name, another extension, a longer name.
        {"HERCULES.DB", {"HERCULE.MB", "HERCULES.MBX", "HERCULES.DB.MB", "HERCULES.PX"}, {}},
        // Letters beyond ASCII are compared as they are.
        {"\xC5\x9E" "IRKET.DB", {"\xC5\x9F" "irket.mb", "\xC5\x9E" "irket.mb"}, {"\xC5\x9E" "irket.mb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Clear();
        for (const std::string& f : c.files) Make(f);
        std::vector<std::string> expected;
        for (const std::string& f : c.found) expected.push_back(Path(f));
        EXPECT_EQ(FindCompanions(Path(c.table), "MB"), expected);
        EXPECT_EQ(FindBlobFile(Path(c.table)), c.found.empty() ? "" : Path(c.found.front()));
    }
}

// What the .MB search takes: the first regular file (or link to one) among
// the names, else the first name in any form, so that its open says what it is.
TEST_F(Companions, TheBlobFileIsTheFirstRegularFileAmongThem) {
    fs::create_directory(Path("T.MB"));
    Make("t.mb");
    EXPECT_EQ(FindBlobFile(Path("T.DB")), Path("t.mb"));
    fs::remove(Path("t.mb"));
    fs::create_symlink("t.real", Path("t.mb"));
    EXPECT_EQ(FindBlobFile(Path("T.DB")), Path("T.MB"));
    Make("t.real");
    EXPECT_EQ(FindBlobFile(Path("T.DB")), Path("t.mb"));
}

// A value kept in a .MB that is no regular file: the message names the file
// as found and what it is.
TEST_F(Companions, ABlobFileThatIsNoRegularFileSaysWhatItIs) {
    const std::string field = test::BlobFieldBytes(12, "fa", 0x10FF, 11, 1);
    const std::string tail = "; the value of 11 bytes is kept there (location 0x000010FF)";
    auto failure = [&](const std::string& table) {
        TLazyBlobFile mb(table, 0);
        std::string out;
        try {
            mb.ReadValue(reinterpret_cast<const unsigned char*>(field.data()), field.size(), paradox::kMemo, out);
        } catch (const EDatabaseError& e) {
            return std::string(e.what());
        }
        return std::string("(read)");
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& mb)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& mb) { ASSERT_EQ(::mkfifo(mb.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"a folder", [](const std::string& mb) { fs::create_directory(mb); }, "it is a folder, not a regular file"},
        {"a device", [](const std::string& mb) { fs::create_symlink("/dev/null", mb); },
         "it is a character device, not a regular file"},
        {"a dangling link", [](const std::string& mb) { fs::create_symlink("nowhere.mb", mb); },
         "it is a symbolic link to 'nowhere.mb', which cannot be followed (No such file or directory)"},
        {"a socket",
         [](const std::string& mb) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(mb.size(), sizeof address.sun_path);
             mb.copy(address.sun_path, mb.size());
             ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         },
         "it is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        // Found in another case than the table's, as copies from Windows have it.
        c.make(Path("hercules.mb"));
        EXPECT_EQ(failure(Path("HERCULES.DB")),
                  "BLOB file '" + Path("hercules.mb") + "' cannot be opened: " + c.reason + tail);
    }
    Clear();
    EXPECT_EQ(failure(Path("HERCULES.DB")), "BLOB file '" + Path("HERCULES.MB") + "' is missing" + tail);
}

// The .MB cut while the run reads it: the message gives its size now.
TEST_F(Companions, ABlobFileCutWhileReadGivesItsSizeNow) {
    test::MbWriter w;
    const std::string first = w.Store('M', 12, std::string(5000, 'a'), test::BlobPlace::Single).text();
    const std::string second = w.Store('M', 12, std::string(5000, 'b'), test::BlobPlace::Single).text();
    const std::string bytes = w.Bytes();
    ASSERT_EQ(bytes.size(), 0x5000u); // the header, then two blocks of two units from 0x1000 and 0x3000
    Make("T.MB", bytes);
    TLazyBlobFile mb(Path("T.DB"), 0);
    std::string out;
    ASSERT_TRUE(mb.ReadValue(reinterpret_cast<const unsigned char*>(first.data()), first.size(), paradox::kMemo, out));
    EXPECT_EQ(out, std::string(5000, 'a'));
    fs::resize_file(Path("T.MB"), 0x3100);
    try {
        mb.ReadValue(reinterpret_cast<const unsigned char*>(second.data()), second.size(), paradox::kMemo, out);
        ADD_FAILURE() << "read past the end";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "BLOB file '" + Path("T.MB") +
                                             "': the value at offset 12297 (5000 bytes) is cut off by the end of the "
                                             "file (12544 bytes now, 20480 bytes when it was opened)");
    }
    fs::resize_file(Path("T.MB"), 0x2000);
    try {
        mb.ReadValue(reinterpret_cast<const unsigned char*>(second.data()), second.size(), paradox::kMemo, out);
        ADD_FAILURE() << "read past the end";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "BLOB file '" + Path("T.MB") +
                                             "': the header of a block at offset 12288 (9 bytes) is cut off by the "
                                             "end of the file (8192 bytes now, 20480 bytes when it was opened)");
    }
}

} // namespace
} // namespace dorvek
