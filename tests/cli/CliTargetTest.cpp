// dorvek-cli's targets, as a process: a file that appears whole or not at
// all (a damaged table, a failed write, a stop signal mid-run), standard
// output, folders as targets, and the system's words under an error number.

#include "CliProcess.h"
#include "FatMount.h"
#include "../export/Dots.h"
#include "../export/TempDir.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <set>
#include <string>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace t = dorvek::test;

const std::string kCli = DORVEK_CLI;

// The small table's lines: the alpha field padded to its 8 bytes, the short
// integer to the 10 of its type.
const std::string kSmall = t::Dots("Ad······,No········\r\n"
                                   "bir·····,1·········\r\n"
                                   "iki·····,-2········\r\n"
                                   "uc······,··········\r\n");

class CliTarget : public t::TTempDirTest {
protected:
    CliTarget() : TTempDirTest("dorvek-clitarget-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The three records of kSmall, the last number blank.
    std::string SmallTable(const std::string& name) {
        const std::string path = Path(name);
        t::ParadoxWriter w(path, t::Level::V4, 2);
        w.AddField('A', 8, "Ad");
        w.AddField('S', "No");
        w.AddRecord({"bir", 1});
        w.AddRecord({"iki", -2});
        w.AddRecord({"uc", nullptr});
        w.Finish();
        return path;
    }

    // One long integer field, records numbered from 1, four to a 1 KB block.
    std::string NumberTable(const std::string& name, int records) {
        const std::string path = Path(name);
        t::ParadoxWriter w(path, t::Level::V7, 1);
        w.AddField('I', "N");
        w.SetRecordsPerBlock(4);
        for (int i = 1; i <= records; ++i) w.AddRecord({i});
        w.Finish();
        return path;
    }

    std::set<std::string> Names(const std::string& folder = "") const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / folder)) names.insert(entry.path().filename().string());
        return names;
    }

    // A new machine has no Turkish locale: one is made for the test only, in
    // a folder for LOCPATH. Empty where none can be made.
    std::string TurkishLocales() {
        const std::string locales = Path("locales");
        fs::create_directories(locales);
        const std::string make = "localedef -i tr_TR -f UTF-8 " + locales + "/tr_TR.UTF-8 >/dev/null 2>&1";
        if (!fs::exists("/usr/share/locale/tr/LC_MESSAGES/libc.mo") || std::system(make.c_str()) != 0) return {};
        return locales;
    }

    t::TCliResult Run(std::vector<std::string> args, const t::TCliStreams& streams = {}, const std::string& locale = "C") {
        return t::RunCli(kCli, std::move(args), dir_, locale, streams);
    }
};

// The fourth block names block 99 as the next one: the run breaks off after
// twelve of its twenty records.
TEST_F(CliTarget, ADamagedTableLeavesThePreviousTargetAsItWas) {
    const std::string table = NumberTable("T.db", 20);
    {
        std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
        // Blocks of 1 KB from 0x800; the next block's number is each block's first word.
        f.seekp(0x800 + 2 * 1024);
        f.write("\x63\x00", 2);
    }
    std::ofstream(Path("t.csv")) << "previous";

    const t::TCliResult kept = Run({table, Path("t.csv")});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err.rfind("dorvek-cli: Dönüştürme yarıda kaldı: " + table + " -> " + Path("t.csv") + "\n  ", 0),
              0u)
        << kept.err;
    EXPECT_NE(kept.err.find("names block 99 after block 3"), std::string::npos) << kept.err;
    EXPECT_EQ(kept.err.substr(kept.err.find("\n  Hiçbir") + 1),
              "  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor.\n"
              "  Okunabilen kayıtları yazmak için --salvage ile yeniden çalıştırın.\n");
    EXPECT_EQ(t::ReadFile(Path("t.csv")), "previous");
    EXPECT_EQ(Names(), (std::set<std::string>{"T.db", "t.csv", "stdout", "stderr"}));

    // No previous file: none is made, nor the folders for it.
    const t::TCliResult none = Run({table, Path("yeni/alt/t.csv")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.substr(none.err.find("\n  Hiçbir") + 1),
              "  Hiçbir şey yazılmadı: dosya oluşturulmadı.\n"
              "  Okunabilen kayıtları yazmak için --salvage ile yeniden çalıştırın.\n");
    EXPECT_EQ(Names(), (std::set<std::string>{"T.db", "t.csv", "stdout", "stderr"}));
}

// A write that fails mid-run (a full disk; here the file size limit) is shown
// with the system's words and leaves nothing behind, whether or not the
// caller ignored SIGXFSZ (ulimit -f leaves it at its default).
TEST_F(CliTarget, AFailedWriteLeavesThePreviousTargetAsItWas) {
    const std::string table = NumberTable("T.db", 2000);
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
        std::ofstream(Path("t.csv")) << "previous";
        t::TCliResult r;
        {
            t::FileSizeLimit limit(4096);
            if (!ignored) std::signal(SIGXFSZ, SIG_DFL);
            r = Run({table, Path("t.csv")});
            std::signal(SIGXFSZ, SIG_IGN);
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + table + " -> " + Path("t.csv") +
                             "\n  I/O error 27\n  File too large\n  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor.\n");
        EXPECT_EQ(t::ReadFile(Path("t.csv")), "previous");
        EXPECT_EQ(Names(), (std::set<std::string>{"T.db", "t.csv", "stdout", "stderr"}));
    }
}

// A signal mid-run: the temporary file goes, the previous target stays, and
// the program ends with 128 plus the signal (130, 143, 129, 131). A signal the
// caller ignored (nohup) is left ignored, and the run completes. SIGKILL
// cannot be caught: the text is in a file without a name, which goes with
// the process.
//
// The run is held in the middle without timing: standard error is a terminal
// nobody reads, and the progress bar, each time drawn with a very long source
// name, fills it within the first few percent. The signal is sent once the
// temporary file exists: a file without a name shows as opened in the folder
// under "#" and its inode number, a named one as ".t.csv.XXXXXX" created.
TEST_F(CliTarget, AStopSignalMidRunLeavesThePreviousTargetAsItWas) {
    NumberTable("T.db", 2000);
    std::string source = dir_.string() + "/";
    for (int i = 0; i < 1800; ++i) source += "./";
    source += "T.db";
    const std::string target = Path("t.csv");
    ASSERT_EQ(Run({Path("T.db"), Path("whole.csv")}).status, 0);

    struct Case {
        int sig;
        bool ignored;
    };
    for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGQUIT, false},
                         Case{SIGHUP, true}, Case{SIGKILL, false}}) {
        SCOPED_TRACE(sigabbrev_np(c.sig) + std::string(c.ignored ? " ignored" : ""));
        std::ofstream(target) << "previous";
        t::TTemporaryFileWatch watch(dir_);

        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.ignored) ::signal(c.sig, SIG_IGN);
            char lc[] = "LC_ALL=C";
            char* envp[] = {lc, nullptr};
            // One worker: the progress bar that holds the run is drawn for every record.
            ::execle(kCli.c_str(), kCli.c_str(), "--jobs", "1", source.c_str(), target.c_str(), nullptr, envp);
            ::_exit(127);
        }

        EXPECT_TRUE(watch.Wait(".t.csv."));
        ::kill(pid, c.sig);

        std::string shown;
        const int status = t::DrainTerminal(pid, master, shown);

        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(t::ReadFile(target), t::ReadFile(Path("whole.csv")));
        } else if (c.sig == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            EXPECT_EQ(t::ReadFile(target), "previous");
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << status;
            EXPECT_EQ(t::ReadFile(target), "previous");
            EXPECT_NE(shown.find("dorvek-cli: Dönüştürme durduruldu (SIG" + std::string(sigabbrev_np(c.sig)) +
                                 "): " + source + " -> " + target),
                      std::string::npos);
            EXPECT_NE(shown.find("  Hiçbir şey yazılmadı: önceki dosya olduğu gibi duruyor."), std::string::npos);
        }
        EXPECT_EQ(Names(), (std::set<std::string>{"T.db", "t.csv", "whole.csv", "stdout", "stderr"}));
    }
}

TEST_F(CliTarget, StandardOutputAsTarget) {
    const std::string table = SmallTable("T.db");

    // Into a pipe: the file's bytes and nothing else, and no file made.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    t::TCliStreams piped;
    piped.OutFd = ends[1];
    const t::TCliResult r = Run({table, "-"}, piped);
    ::close(ends[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(out, kSmall);
    EXPECT_EQ(Names(), (std::set<std::string>{"T.db", "stderr"}));

    // A full disk behind it: the run's message, the system's words, status 1.
    t::TCliStreams full;
    full.Out = "/dev/full";
    const t::TCliResult failed = Run({table, "-"}, full);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + table +
                              " -> standart çıktı\n  I/O error 28\n  No space left on device\n");

    // With standard error on a terminal: still no progress bar.
    int master = -1;
    const std::string outName = Path("tty-out");
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        char lc[] = "LC_ALL=C";
        char* envp[] = {lc, nullptr};
        ::execle(kCli.c_str(), kCli.c_str(), table.c_str(), "-", nullptr, envp);
        ::_exit(127);
    }
    std::string shown;
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(t::ReadFile(outName), kSmall);
}

// "dorvek-cli T.DB - | head -c 10": the reader leaves after ten bytes of a
// file far larger than a pipe holds. SIGPIPE at its default ends the run at
// once; ignored, the run ends with status 1. Neither says a word.
TEST_F(CliTarget, AReaderThatLeavesEarlyEndsTheRunWithoutAWord) {
    // 20,000 lines of 12 bytes.
    const std::string table = NumberTable("T.db", 20000);
    const auto readTenBytesAndLeave = [&] {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const int err = ::open(Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = t::StartCli(kCli, {table, "-"}, ends[1], err);
        ::close(ends[1]);
        ::close(err);
        char head[10];
        std::size_t got = 0;
        for (ssize_t n; got < sizeof head && (n = ::read(ends[0], head + got, sizeof head - got)) > 0;)
            got += static_cast<std::size_t>(n);
        EXPECT_EQ(std::string(head, got), "N         ");
        ::close(ends[0]);
        t::TCliResult r;
        t::WaitForCli(pid, r, 30);
        r.err = t::ReadFile(Path("stderr"));
        return r;
    };
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const t::TCliResult killed = readTenBytesAndLeave();
    std::signal(SIGPIPE, SIG_IGN);
    const t::TCliResult ignored = readTenBytesAndLeave();
    std::signal(SIGPIPE, previous);

    EXPECT_FALSE(killed.timedOut);
    EXPECT_EQ(killed.signal, SIGPIPE) << killed.status;
    EXPECT_EQ(killed.err, "");
    EXPECT_FALSE(ignored.timedOut);
    EXPECT_EQ(ignored.signal, 0);
    EXPECT_EQ(ignored.status, 1);
    EXPECT_EQ(ignored.err, "");
}

// A target ending in "/" or naming a folder that exists: the table goes into
// it under its own name, as under --out-dir; a folder that is not there yet is made.
TEST_F(CliTarget, AFolderAsTarget) {
    fs::create_directories(dir_ / "kaynak");
    const std::string table = SmallTable("kaynak/MUSTERI.DB");
    fs::create_directories(dir_ / "var");
    fs::create_directories(dir_ / "yedek.eski");
    fs::create_directory_symlink(dir_ / "var", dir_ / "bag");
    struct Case {
        std::string target, file;
    };
    const Case cases[] = {
        {Path("var"), Path("var/MUSTERI.Csv")},
        {Path("var/"), Path("var/MUSTERI.Csv")},
        {Path("yedek.eski"), Path("yedek.eski/MUSTERI.Csv")},
        {Path("bag"), Path("var/MUSTERI.Csv")},
        {Path("yeni/"), Path("yeni/MUSTERI.Csv")},
        {Path("iki/kat/"), Path("iki/kat/MUSTERI.Csv")},
    };
    for (const Case& c : cases) {
        fs::remove(c.file);
        const t::TCliResult r = Run({table, c.target});
        EXPECT_EQ(r.status, 0) << c.target << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.target;
        EXPECT_EQ(r.out, "") << c.target;
        EXPECT_EQ(t::ReadFile(c.file), kSmall) << c.target;
    }
    EXPECT_EQ(Names("var"), std::set<std::string>{"MUSTERI.Csv"});
}

// The system's words for an error number on the line below it, and a folder
// that could not be made named with its own error.
TEST_F(CliTarget, SystemErrorsAreExplainedOnASecondLine) {
    const std::string table = SmallTable("T.db");
    std::ofstream(Path("dosya")) << "a file where a folder should be";
    const t::TCliResult r = Run({table, Path("dosya/alt/t.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dorvek-cli: Yeni dosya oluşturulamadı: " + Path("dosya/alt/t.csv") +
                         "\n  Klasör oluşturulamadı: " + Path("dosya/alt") + "\n  Not a directory\n");

    // In the user's language where the system has it.
    const std::string locales = TurkishLocales();
    if (locales.empty()) GTEST_SKIP() << "no Turkish locale can be made here";
    t::TCliStreams full;
    full.Out = "/dev/full";
    full.Environment = {"LOCPATH=" + locales};
    const t::TCliResult turkish = Run({table, "-"}, full, "tr_TR.UTF-8");
    EXPECT_EQ(turkish.status, 1);
    EXPECT_EQ(turkish.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + table +
                               " -> standart çıktı\n  I/O error 28\n  Aygıt üzerinde boş yer yok\n");
}

// A table that cannot be opened: below the engine's English text, the
// system's reason in the user's language; in English it is not said twice,
// and a file that is no table has no reason of the system's.
TEST_F(CliTarget, ATableThatCannotBeOpenedIsExplainedInTheUsersLanguage) {
    const std::string missing = Path("yok.db"), inFile = Path("T.db/x.db"), fifo = Path("fifo.db");
    SmallTable("T.db");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto headline = [](const std::string& table, const std::string& why) {
        return "dorvek-cli: Paradox dosyası açılamadı: " + table + "\n  Cannot open table '" + table + "': " + why +
               "\n";
    };
    struct Case {
        std::string table;
        std::string english;
        std::string turkish; // the line below, with the Turkish locale
    };
    const Case cases[] = {
        {missing, "No such file or directory", "  Böyle bir dosya ya da dizin yok\n"},
        {inFile, "Not a directory", "  Bir dizin değil\n"},
        {fifo, "not a regular file", ""},
    };
    for (const Case& c : cases) {
        const t::TCliResult r = Run({c.table, Path("t.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, headline(c.table, c.english));
    }
    const std::string locales = TurkishLocales();
    if (locales.empty()) GTEST_SKIP() << "no Turkish locale can be made here";
    t::TCliStreams streams;
    streams.Environment = {"LOCPATH=" + locales};
    for (const Case& c : cases) {
        const t::TCliResult r = Run({c.table, Path("t.csv")}, streams, "tr_TR.UTF-8");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, headline(c.table, c.english) + c.turkish);
    }
    EXPECT_FALSE(fs::exists(Path("t.csv")));
}

// A target that exists and is no regular file is written as it is named:
// never given an extension, never replaced through a temporary file beside it.
TEST_F(CliTarget, ADeviceFifoOrSocketIsWrittenAsItIsNamed) {
    const std::string table = SmallTable("T.db");
    // The system's null and full devices, made in the test's folder where this
    // process may (root), so that a file wrongly made beside them lands there.
    std::string null = Path("null"), full = Path("full");
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) null = "/dev/null";
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) full = "/dev/full";

    for (const std::string format : {"padded", "csv"}) {
        SCOPED_TRACE(format);
        const t::TCliResult written = Run({"--format", format, table, null});
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.err, "");
        // A full disk: the system's words, and no word of a previous file.
        const t::TCliResult failed = Run({"--format", format, table, full});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + table + " -> " + full +
                                  "\n  I/O error 28\n  No space left on device\n");
    }
    for (const std::string& device : {null, full}) {
        struct stat st {};
        ASSERT_EQ(::stat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
        EXPECT_FALSE(fs::exists(device + ".Csv") || fs::exists(device + ".csv")) << device;
    }

    // A FIFO with a reader at its other end: the reader gets the file.
    const std::string fifo = Path("ff");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int received = ::open(Path("received").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(received, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, received, 1);
    char cat[] = "cat";
    char* argv[] = {cat, const_cast<char*>(fifo.c_str()), nullptr};
    char* envp[] = {nullptr};
    pid_t reader = -1;
    ASSERT_EQ(::posix_spawn(&reader, "/bin/cat", &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(received);
    const t::TCliResult piped = Run({table, fifo});
    // A reader still waiting for a writer gets one that writes nothing.
    if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) ::close(writer);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(t::ReadFile(Path("received")), kSmall);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A socket cannot be opened: it fails with the system's words.
    const std::string socketName = Path("so");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const t::TCliResult socketRun = Run({table, socketName});
    ::close(sock);
    EXPECT_EQ(socketRun.status, 1);
    EXPECT_EQ(socketRun.err, "dorvek-cli: Yeni dosya oluşturulamadı: " + socketName +
                                 "\n  I/O error 6\n  No such device or address\n");
    std::set<std::string> names{"T.db", "ff", "received", "so", "stdout", "stderr"};
    if (null == Path("null")) names.insert("null");
    if (full == Path("full")) names.insert("full");
    EXPECT_EQ(Names(), names);
}

// Targets that would destroy or mislead: one named as a file of the table
// beside it (the table would take it for its memo or index), one that holds
// another Paradox table (also through a link), a link that leads nowhere.
// Each is refused naming it, and nothing is made or changed.
TEST_F(CliTarget, TargetsThatAreRefused) {
    fs::create_directories(dir_ / "src");
    const std::string table = SmallTable("src/MUSTERI.DB");
    const std::string other = SmallTable("src/STOK.DB");
    const std::string otherBytes = t::ReadFile(other);
    fs::create_symlink(other, dir_ / "bag.csv");
    fs::create_symlink("yok/t.csv", dir_ / "bos.csv");
    struct Case {
        std::string target, err;
    };
    const Case cases[] = {
        {Path("src/musteri.mb"), "dorvek-cli: Hedef dosya kaynak tablonun bir dosyası: " + Path("src/musteri.mb") + "\n"},
        {Path("src/../src/Musteri.PX"),
         "dorvek-cli: Hedef dosya kaynak tablonun bir dosyası: " + Path("src/../src/Musteri.PX") + "\n"},
        {other, "dorvek-cli: Hedef dosya bir Paradox tablosu: " + other + "\n"},
        {Path("bag.csv"), "dorvek-cli: Hedef dosya bir Paradox tablosu: " + Path("bag.csv") + "\n"},
        {Path("bos.csv"), "dorvek-cli: Yeni dosya oluşturulamadı: " + Path("bos.csv") +
                              "\n  Hedef, izlenemeyen bir sembolik bağ: " + Path("bos.csv") +
                              " -> yok/t.csv\n  No such file or directory\n"},
    };
    for (const std::string format : {"padded", "csv"})
        for (const Case& c : cases) {
            SCOPED_TRACE(format + " " + c.target);
            const t::TCliResult r = Run({"--format", format, table, c.target});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
        }
    EXPECT_EQ(t::ReadFile(other), otherBytes);
    EXPECT_TRUE(fs::is_symlink(dir_ / "bos.csv"));
    EXPECT_EQ(Names("src"), (std::set<std::string>{"MUSTERI.DB", "STOK.DB"}));
    EXPECT_EQ(Names(), (std::set<std::string>{"src", "bag.csv", "bos.csv", "stdout", "stderr"}));
}

// Two tables aimed at one file in a batch: the second fails naming both (a
// link between the output's folders, here as in the report; a file system
// that ignores case, a FAT image, where it can be mounted). The same table
// given twice is converted once, with a note, and is no failure.
TEST_F(CliTarget, OneFileForTwoTablesOfABatch) {
    fs::create_directories(dir_ / "rec/Sub");
    fs::create_directories(dir_ / "rec/sub");
    const std::string first = SmallTable("rec/Sub/T.DB");
    const std::string second = NumberTable("rec/sub/T.DB", 3);
    const std::string firstText = kSmall;
    const auto clash = [&](const std::string& out, const std::string& written, const std::string& refused) {
        return "dorvek-cli: Dönüştürülmedi: " + second + " -> " + out + refused + "\n  Bu dosya, bu çalıştırmada " +
               first + " tablosundan yazılan " + out + written + " ile aynı dosya; ikinci tablo birincinin üzerine " +
               "yazılmaz.\n";
    };

    fs::create_directories(dir_ / "out/Sub");
    fs::create_directory_symlink("Sub", dir_ / "out/sub");
    t::TCliResult r = Run({"--out-dir", Path("out"), "--recursive", Path("rec")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, clash(Path("out"), "/Sub/T.Csv", "/sub/T.Csv"));
    EXPECT_EQ(t::ReadFile(Path("out/Sub/T.Csv")), firstText);
    EXPECT_EQ(Names("out/Sub"), std::set<std::string>{"T.Csv"});

    // Given twice, once through another spelling: one conversion, two notes, status 0.
    r = Run({"--out-dir", Path("once"), first, first, Path("rec/./Sub/T.DB")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, "dorvek-cli: Not: " + first + " bu çalıştırmada ikinci kez verildi; yalnız bir kez ele alındı.\n" +
                         "dorvek-cli: Not: " + Path("rec/./Sub/T.DB") + ", bu çalıştırmada verilen " + first +
                         " ile aynı tablo; yalnız bir kez ele alındı.\n");
    EXPECT_EQ(t::ReadFile(Path("once/T.Csv")), firstText);

    // The output on a FAT file system: Sub and sub are one folder. The file
    // system makes no file without a name: the named temporary file is used,
    // and nothing of it is left.
    dorvek::test::TFatMount fat(dir_ / "fat.img", dir_ / "fat");
    if (!fat.Mounted()) GTEST_SKIP() << "no FAT file system can be mounted here (needs root, FUSE, fusefat)";
    r = Run({"--out-dir", Path("fat/out"), "--recursive", Path("rec")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, clash(Path("fat/out"), "/Sub/T.Csv", "/sub/T.Csv"));
    EXPECT_EQ(t::ReadFile(Path("fat/out/Sub/T.Csv")), firstText);
    EXPECT_EQ(Names("fat/out"), std::set<std::string>{"Sub"});
    EXPECT_EQ(Names("fat/out/Sub"), std::set<std::string>{"T.Csv"});
}

} // namespace
