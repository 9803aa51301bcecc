#include "cli/Password.h"

#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "engine/crypto/PasswordCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dorvek::cli {
namespace {

namespace fs = std::filesystem;

// A terminal that types the given lines and records what happens, in order.
class FakeTerminal : public TTerminal {
public:
    explicit FakeTerminal(std::deque<std::string> lines, bool terminal = true, bool echoWorks = true)
        : lines_(std::move(lines)), terminal_(terminal), echoWorks_(echoWorks) {}
    bool IsTerminal() const override { return terminal_; }
    bool SetEcho(bool on) override {
        events.push_back(on ? "echo on" : "echo off");
        if (echoWorks_) echo = on;
        return echoWorks_;
    }
    void Write(std::string_view text) override { events.push_back("write " + std::string(text)); }
    std::optional<std::string> ReadLine() override {
        events.push_back(echo ? "read echoed" : "read");
        if (lines_.empty()) return std::nullopt;
        std::string l = lines_.front();
        lines_.pop_front();
        return l;
    }
    std::vector<std::string> events;
    bool echo = true;

private:
    std::deque<std::string> lines_;
    bool terminal_;
    bool echoWorks_;
};

class PasswordFile : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("dorvek-pw-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
};

TEST_F(PasswordFile, FirstLineWithoutItsEnd) {
    struct Case {
        std::string content, password;
    };
    const Case cases[] = {
        {"rparadox\n", "rparadox"},
        {"rparadox\r\nsecond line\n", "rparadox"},
        {"rparadox", "rparadox"},
        {" with spaces \n", " with spaces "},
        {std::string(255, 'x') + "\n", std::string(255, 'x')},
        {"\xC5\x9F" "ifre\n", "\xC5\x9F" "ifre"},
        // Only the first line counts, a zero byte after it too.
        {std::string("rparadox\n\0\n", 11), "rparadox"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadPasswordFile(Write("pw", c.content)), c.password) << c.content;
}

TEST_F(PasswordFile, BadFilesGiveMessagesNamingTheFile) {
    struct Case {
        std::string content;
        const char* expected;
    };
    const Case cases[] = {
        {"", "ilk satırı boş"},
        {"\nrparadox\n", "ilk satırı boş"},
        {"\r\n", "ilk satırı boş"},
        {std::string(256, 'x') + "\n", "255 bayttan uzun"},
        // No line end where a password could end: the reading stops there.
        {std::string(4096, 'x'), "255 bayttan uzun"},
        {std::string(100000, 'x') + "\n", "255 bayttan uzun"},
        // "xxxxxxxx" would open a table whose password is "xxxxxxxx", not the line.
        {std::string("xxxxxxxx\0yyyy\n", 14), "ilk satırında sıfır baytı var"},
        {std::string("\0\n", 2), "ilk satırında sıfır baytı var"},
        {std::string("xxxxxxxx\0\r\n", 11), "ilk satırında sıfır baytı var"},
    };
    for (const auto& c : cases) {
        const std::string path = Write("pw", c.content);
        try {
            ReadPasswordFile(path);
            ADD_FAILURE() << "no failure for " << c.content.size() << " bytes";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find("xxxxxxxx"), std::string::npos) << "the message shows the line";
        }
    }
    const std::string missing = (dir / "yok.txt").string();
    try {
        ReadPasswordFile(missing);
        ADD_FAILURE() << "no failure for a missing file";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Parola dosyası okunamadı: " + missing), std::string::npos) << e.Message();
    }
}

// At most a few KiB are read, whatever follows: /dev/zero and a pipe whose
// writer never stops are refused at once, and a long tail after the first
// line is never read.
TEST_F(PasswordFile, ReadingStopsAfterAFewKilobytes) {
    try {
        ReadPasswordFile("/dev/zero");
        ADD_FAILURE() << "/dev/zero gave a password";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Parola dosyasının ilk satırı 255 bayttan uzun: /dev/zero");
    }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string chunk(8192, 'x');
    ASSERT_EQ(::write(ends[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    // The write end stays open: a reader that waited for the end would wait for ever.
    const std::string pipeName = "/proc/self/fd/" + std::to_string(ends[0]);
    EXPECT_THROW(ReadPasswordFile(pipeName), Exception);
    ::close(ends[0]);
    ::close(ends[1]);

    EXPECT_EQ(ReadPasswordFile(Write("pw", "gizli\n" + std::string(1 << 20, 'y'))), "gizli");
}

// A password in memory keeps the process out of core dumps.
TEST_F(PasswordFile, ReadingOneMakesTheProcessUndumpable) {
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    EXPECT_EQ(ReadPasswordFile(Write("pw", "gizli\n")), "gizli");
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);

    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    FakeTerminal t({"gizli"});
    EXPECT_EQ(AskPasswordOnTerminal(t, "T.DB"), "gizli");
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

// The session gives every table the file's password and the prompt, until
// the password is dropped; the engine's own session is left alone.
TEST_F(PasswordFile, TheSessionGivesThePasswordUntilItIsDropped) {
    TPasswordSession session(Write("pw", "gizli\r\n"));
    TOpenOptions open;
    session.Apply(open);
    ASSERT_TRUE(open.Passwords);
    EXPECT_EQ(*open.Passwords, std::vector<std::string>{"gizli"});
    ASSERT_TRUE(open.PasswordPrompt);
    EXPECT_TRUE(*open.PasswordPrompt);
    EXPECT_TRUE(SessionPasswords().empty());
    EXPECT_FALSE(SessionPasswordPrompt());
    WipePasswords(open);
    EXPECT_TRUE(open.Passwords->empty());

    session.DropPassword();
    session.Apply(open);
    EXPECT_TRUE(open.Passwords->empty()) << "a dropped password is given to no further table";
    session.DropPassword(); // once is enough

    for (const std::string& bad : {Write("bos", "\n"), (dir / "yok").string()})
        EXPECT_THROW(TPasswordSession refused(bad), Exception);

    // Without a password file there is nothing to give but the prompt.
    TPasswordSession none("");
    TOpenOptions plain;
    none.Apply(plain);
    EXPECT_TRUE(plain.Passwords && plain.Passwords->empty());
    EXPECT_TRUE(plain.PasswordPrompt && *plain.PasswordPrompt);
}

TEST(TerminalPassword, AsksWithTheEchoOffAndPutsItBack) {
    FakeTerminal t({"gizli"});
    EXPECT_EQ(AskPasswordOnTerminal(t, "/data/MUSTERI.DB"), "gizli");
    const std::vector<std::string> expected = {
        "echo off", "write /data/MUSTERI.DB tablosunun parolası: ", "read", "echo on", "write \n"};
    EXPECT_EQ(t.events, expected);
    EXPECT_TRUE(t.echo);

    // The name in the question shows its control characters escaped.
    FakeTerminal escaped({"gizli"});
    AskPasswordOnTerminal(escaped, "/data/\x1b[2JT.DB");
    ASSERT_GE(escaped.events.size(), 2u);
    EXPECT_EQ(escaped.events[1], "write /data/\\033[2JT.DB tablosunun parolası: ");
}

TEST(TerminalPassword, EndOfInputCancelsAndAnEchoThatStaysOnStopsTheQuestion) {
    FakeTerminal ended({});
    EXPECT_EQ(AskPasswordOnTerminal(ended, "T.DB"), std::nullopt);
    EXPECT_TRUE(ended.echo);

    FakeTerminal stubborn({"gizli"}, true, false);
    EXPECT_THROW(AskPasswordOnTerminal(stubborn, "T.DB"), Exception);
    for (const auto& e : stubborn.events) EXPECT_NE(e.rfind("read", 0), 0u) << "read with the echo on";
}

TEST(CliPasswordPrompt, HowTheConverterGetsAPassword) {
    constexpr std::uint32_t kRparadox = 0x8848F16E;
    // From the terminal, through the engine's check: two wrong answers, then the right one.
    FakeTerminal t({"yanlis", "RPARADOX", "rparadox"});
    TCliPasswordPrompt onTerminal(false, &t);
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {}, std::ref(onTerminal), "T.DB", 1252));
    EXPECT_TRUE(onTerminal.Hint().empty());
    EXPECT_TRUE(t.echo);

    // Standard input not a terminal and no password file: nothing is asked, and
    // the open fails saying that no password was given and how to give it.
    FakeTerminal piped({"rparadox"}, false);
    TCliPasswordPrompt noWay(false, &piped);
    try {
        CheckTablePassword(kRparadox, {}, std::ref(noWay), "/veri/T.DB", 1252);
        ADD_FAILURE() << "opened without a password";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "/veri/T.DB tablosu parola ile korunuyor ve parola verilmedi: standart girdi bir "
                               "uçbirim değil. Parolayı bir dosyanın ilk satırına yazıp --password-file DOSYA ile "
                               "verin ya da komutu bir uçbirimde çalıştırın.");
    }
    EXPECT_TRUE(noWay.Hint().empty());
    EXPECT_TRUE(piped.events.empty());

    // A password file: its password is in the session's list; the terminal is never asked.
    // When it does not fit, the open fails saying so of that table; nothing was cancelled.
    FakeTerminal unused({"rparadox"});
    TCliPasswordPrompt withFile(true, &unused);
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {"rparadox"}, std::ref(withFile), "T.DB", 1252));
    try {
        CheckTablePassword(kRparadox, {"wrong"}, std::ref(withFile), "/veri/T.DB", 1252);
        ADD_FAILURE() << "a wrong password opened the table";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "--password-file ile verilen parola /veri/T.DB tablosunu açmıyor.");
    }
    EXPECT_TRUE(withFile.Hint().empty());
    EXPECT_TRUE(unused.events.empty());

    // A terminal whose echo stays on is not asked; the hint says why, and is
    // gone before the next table.
    FakeTerminal stubborn({"rparadox"}, true, false);
    TCliPasswordPrompt echoing(false, &stubborn);
    EXPECT_THROW(CheckTablePassword(kRparadox, {}, std::ref(echoing), "T.DB", 1252), EDatabaseError);
    EXPECT_EQ(echoing.Hint(), "Parola sorulamadı: uçbirimin yankısı kapatılamadı.");
    echoing.Forget();
    EXPECT_TRUE(echoing.Hint().empty());
}

// The real terminal, on a pseudo-terminal put in place of standard input.
TEST(TerminalPassword, StandardTerminalTurnsTheEchoOffOnARealTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const int savedStdin = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(slave, STDIN_FILENO), STDIN_FILENO);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    auto typeAndRead = [&](const std::string& typed, TTerminal& t) {
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        auto line = t.ReadLine();
        std::string shown;
        char buf[256];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0) shown.append(buf, static_cast<std::size_t>(n));
        return std::make_pair(line, shown);
    };

    auto t = StandardTerminal();
    EXPECT_TRUE(t->IsTerminal());
    ASSERT_TRUE(t->SetEcho(false));
    const auto [secret, shownWhileOff] = typeAndRead("gizli\n", *t);
    ASSERT_TRUE(t->SetEcho(true));
    const auto [plain, shownWhileOn] = typeAndRead("acik\n", *t);

    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    ::close(slave);
    ::close(master);
    EXPECT_EQ(secret, "gizli");
    EXPECT_EQ(shownWhileOff.find("gizli"), std::string::npos) << shownWhileOff;
    EXPECT_EQ(plain, "acik");
    EXPECT_NE(shownWhileOn.find("acik"), std::string::npos) << shownWhileOn;
}

} // namespace
} // namespace dorvek::cli
