// A table file opened from disk: only a regular file is read, and nothing
// else can make the open wait.
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace dorvek {
namespace {

namespace fs = std::filesystem;

class FileSource : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("dorvek-fsrc-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The message; the path, the error number and the reason come as data too.
    std::string Failure(const std::string& path, int errorCode = 0, const std::string& what = "not a regular file") {
        try {
            TFileSource source(path);
        } catch (const EFileSourceError& e) {
            EXPECT_EQ(e.Path, path);
            EXPECT_EQ(e.ErrorCode, errorCode) << path;
            EXPECT_EQ(e.What, what) << path;
            return e.what();
        }
        return "";
    }
};

TEST_F(FileSource, ReadsARegularFileAndBlocksAsUsual) {
    const std::string path = (dir / "T.DB").string();
    std::ofstream(path, std::ios::binary) << "abcdef";
    TFileSource source(path);
    EXPECT_EQ(source.Size(), 6u);
    char buf[8] = {};
    EXPECT_EQ(source.ReadAt(2, buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
}

// A FIFO without a writer would keep the open waiting for ever; a socket and
// a device are no tables either. Each fails at once with the same message.
TEST_F(FileSource, AnythingButARegularFileFailsAtOnce) {
    const std::string fifo = (dir / "fifo.db").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

    const std::string socketPath = (dir / "sock.db").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);

    const std::string link = (dir / "link.db").string();
    fs::create_symlink(fifo, link);

    for (const std::string& path : {fifo, socketPath, link, std::string("/dev/null"), dir.string()})
        EXPECT_EQ(Failure(path), "Cannot open table '" + path + "': not a regular file");
    ::close(sock);

}

TEST_F(FileSource, AFileThatCannotBeOpenedSaysWhyAsData) {
    std::ofstream((dir / "T.DB").string()) << "x";
    struct Case {
        std::string path;
        int errorCode;
        const char* what;
    };
    const Case cases[] = {
        {(dir / "yok.db").string(), ENOENT, "No such file or directory"},
        {(dir / "T.DB/x.db").string(), ENOTDIR, "Not a directory"},
        {(dir / (std::string(300, 'n') + ".db")).string(), ENAMETOOLONG, "File name too long"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Failure(c.path, c.errorCode, c.what), "Cannot open table '" + c.path + "': " + c.what);
}

} // namespace
} // namespace dorvek
