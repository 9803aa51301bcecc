// dorvek-cli on password-protected tables, as a process: the password file,
// the question on a terminal, and the message when there is neither.

#include "CliProcess.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dorvek::test::Level;
using dorvek::test::ParadoxWriter;
using dorvek::test::ReadFile;

const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;

class CliPassword : public dorvek::test::TTempDirTest {
protected:
    CliPassword() : TTempDirTest("dorvek-clipw-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A table of three blocks; with a password when one is given.
    std::string WriteTable(const std::string& name, Level level, const std::string& password = "") {
        const std::string path = Path(name);
        ParadoxWriter w(path, level, 1);
        w.AddField('+', "Id");
        w.AddField('A', 12, "Ad");
        w.SetRecordsPerBlock(2);
        if (!password.empty()) w.SetPassword(password);
        for (int i = 1; i <= 6; ++i) w.AddRecord({i, "Kayit " + std::to_string(i)});
        w.Finish();
        return path;
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }

    using Result = dorvek::test::TCliResult;

    // Runs dorvek-cli in the C locale with standard input from /dev/null.
    Result Run(std::vector<std::string> args) { return dorvek::test::RunCli(kCli, std::move(args), dir_); }

    // Runs dorvek-cli on a pseudo-terminal and types each answer after each
    // question; returns everything the terminal showed.
    Result RunOnTerminal(std::vector<std::string> args, std::vector<std::string> answers,
                         const std::string& errFile = "") {
        std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::setenv("LC_ALL", "C", 1);
            if (!errFile.empty()) ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execv(kCli.c_str(), argv.data());
            ::_exit(127);
        }
        Result r;
        if (pid < 0) return r;
        std::size_t answered = 0, asked = 0;
        while (true) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) {
                ::kill(pid, SIGKILL);  // a hang fails the test, not the suite
                break;
            }
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            r.out.append(buf, static_cast<std::size_t>(n));
            for (std::size_t at = 0; (at = r.out.find("parolası: ", at)) != std::string::npos; at += 1) ++asked;
            const std::size_t questions = asked;
            asked = 0;
            while (answered < questions && answered < answers.size()) {
                const std::string line = answers[answered++] + "\n";
                (void)!::write(master, line.data(), line.size());
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(master);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

};

TEST_F(CliPassword, PasswordFileConvertsProtectedTablesLikeTheirPlainTwins) {
    for (Level level : {Level::V4, Level::V7}) {
        const std::string tag = level == Level::V4 ? "4" : "7";
        const std::string plain = WriteTable("acik" + tag + ".db", level);
        const std::string locked = WriteTable("kilitli" + tag + ".db", level, "rparadox");
        const std::string file = WriteFile("parola.txt", "rparadox\nignored\n");
        Result a = Run({plain, Path("acik" + tag + ".csv")});
        Result b = Run({"--password-file", file, locked, Path("kilitli" + tag + ".csv")});
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(b.err, "");
        const std::string expected = ReadFile(Path("acik" + tag + ".csv"));
        EXPECT_NE(expected.find("6         ,Kayit 6"), std::string::npos) << expected;
        EXPECT_EQ(ReadFile(Path("kilitli" + tag + ".csv")), expected);
    }
}

TEST_F(CliPassword, OnePasswordFileServesTheWholeBatch) {
    const std::string a = WriteTable("A.db", Level::V7, "gizli");
    const std::string b = WriteTable("B.db", Level::V4, "gizli");
    const std::string c = WriteTable("C.db", Level::V7);
    const std::string other = WriteTable("D.db", Level::V7, "baska");
    const std::string file = WriteFile("pw", "gizli\r\n");
    Result r = Run({"--out-dir", Path("out"), "--password-file=" + file, a, b, c, other});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("4 tablodan 3 tanesi"), std::string::npos) << r.out;
    for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(fs::exists(Path("out/") + name + ".Csv")) << name;
    EXPECT_FALSE(fs::exists(Path("out/D.Csv")));
    EXPECT_NE(r.err.find("Paradox dosyası açılamadı: " + other + "\n  --password-file ile verilen parola " + other +
                         " tablosunu açmıyor.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cancelled"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("gizli"), std::string::npos) << "the password is shown: " << r.err;
}

TEST_F(CliPassword, WithoutAPasswordTheMessageSaysHowToGiveIt) {
    const std::string locked = WriteTable("kilitli.db", Level::V7, "rparadox");
    for (const std::string& table : {locked, kFixtures + "/encrypted.db"}) {
        Result r = Run({table, Path("x.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Paradox dosyası açılamadı: " + table), std::string::npos) << r.err;
        // No question was shown: nothing was cancelled.
        EXPECT_NE(r.err.find(table + " tablosu parola ile korunuyor ve parola verilmedi"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--password-file DOSYA"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cancelled"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Path("x.csv")));
    }
    // A password file that cannot be read, or that is empty, stops before any table.
    for (const std::string& file : {Path("yok.txt"), WriteFile("bos.txt", "\n"), std::string("/dev/zero")}) {
        Result r = Run({"--password-file", file, locked, Path("x.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Parola dosya"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Run({"--password-file"}).status, 2);
    EXPECT_NE(Run({"--help"}).out.find("--password-file DOSYA"), std::string::npos);
}

TEST_F(CliPassword, AsksOnTheTerminalWithoutEcho) {
    const std::string locked = WriteTable("kilitli.db", Level::V7, "rparadox");
    const std::string plain = WriteTable("acik.db", Level::V7);
    ASSERT_EQ(Run({plain, Path("acik.csv")}).status, 0);

    Result r = RunOnTerminal({locked, Path("x.csv")}, {"yanlis", "rparadox"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(Path("x.csv")), ReadFile(Path("acik.csv")));
    EXPECT_NE(r.out.find(locked + " tablosunun parolası: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("yanlis"), std::string::npos) << "echoed: " << r.out;
    EXPECT_EQ(r.out.find("rparadox"), std::string::npos) << "echoed: " << r.out;

    // Standard error sent to a file: the question still shows on the terminal.
    Result logged = RunOnTerminal({locked, Path("z.csv")}, {"rparadox"}, Path("err.log"));
    EXPECT_EQ(logged.status, 0) << logged.out;
    EXPECT_NE(logged.out.find("tablosunun parolası: "), std::string::npos) << logged.out;
    EXPECT_EQ(ReadFile(Path("z.csv")), ReadFile(Path("acik.csv")));

    Result wrong = RunOnTerminal({locked, Path("y.csv")}, {"a", "b", "c"});
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("password required"), std::string::npos) << wrong.out;
    EXPECT_FALSE(fs::exists(Path("y.csv")));
}

// Ctrl-C at the question ends the program with the terminal's echo back on.
TEST_F(CliPassword, InterruptAtTheQuestionLeavesTheEchoOn) {
    const std::string locked = WriteTable("kilitli.db", Level::V7, "rparadox");
    std::vector<char*> argv{const_cast<char*>(kCli.c_str()), const_cast<char*>(locked.c_str()), nullptr};
    const std::string target = Path("x.csv");
    argv.insert(argv.end() - 1, const_cast<char*>(target.c_str()));
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::setenv("LC_ALL", "C", 1);
        ::execv(kCli.c_str(), argv.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string shown;
    bool echoOffAtQuestion = false;
    while (shown.find("parolası: ") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<std::size_t>(n));
    }
    termios t{};
    if (::tcgetattr(master, &t) == 0) echoOffAtQuestion = (t.c_lflag & ECHO) == 0;
    (void)!::write(master, "\x03", 1);  // Ctrl-C
    int status = 0;
    pollfd p{master, POLLIN, 0};
    // Up to 10 s; the terminal hangs up a moment before the child can be reaped.
    pid_t done = 0;
    for (int i = 0; i < 1000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) {
        char buf[256];
        if (::poll(&p, 1, 10) > 0 && ::read(master, buf, sizeof buf) <= 0) ::usleep(10000);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "still running after Ctrl-C";
    }
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    ::close(master);
    EXPECT_TRUE(echoOffAtQuestion) << shown;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
