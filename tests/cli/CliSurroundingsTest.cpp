// dorvek-cli in hostile surroundings, as a process: sources that are no files,
// standard output and error that cannot be written, names with control
// characters in them.

#include "CliProcess.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dorvek::test::Level;
using dorvek::test::ParadoxWriter;
using dorvek::test::ReadFile;
using dorvek::test::TCliResult;
using dorvek::test::TCliStreams;

const std::string kCli = DORVEK_CLI;

class CliSurroundings : public dorvek::test::TTempDirTest {
protected:
    CliSurroundings() : TTempDirTest("dorvek-clienv-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A table of three records; with headerCount, the header claims that many.
    std::string WriteTable(const std::string& name, int headerCount = -1) {
        const std::string path = Path(name);
        {
            ParadoxWriter w(path, Level::V7, 1);
            w.AddField('A', 8, "Ad");
            for (const char* v : {"bir", "iki", "uc"}) w.AddRecord({v});
            w.Finish();
        }
        if (headerCount >= 0) {
            // The record count is the header's u32 at offset 6, least significant byte first.
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(6);
            const char count[4] = {static_cast<char>(headerCount), 0, 0, 0};
            f.write(count, 4);
        }
        return path;
    }

    TCliResult Run(std::vector<std::string> args, const TCliStreams& streams = {}) {
        return dorvek::test::RunCli(kCli, std::move(args), dir_, "C", streams);
    }
};

// A FIFO nobody writes to would keep the open waiting for ever, and the tables
// after it would never be converted.
TEST_F(CliSurroundings, AFifoAsSourceFailsAtOnceAndTheBatchGoesOn) {
    const std::string a = WriteTable("a.db"), b = WriteTable("b.db");
    const std::string fifo = Path("fifo.db");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TCliStreams quick;
    quick.TimeoutSeconds = 20;

    const TCliResult batch = Run({"--out-dir", Path("out"), a, fifo, b}, quick);
    ASSERT_FALSE(batch.timedOut) << "the open of the FIFO waited";
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "3 tablodan 2 tanesi dönüştürüldü.\n");
    EXPECT_EQ(batch.err, "dorvek-cli: Paradox dosyası açılamadı: " + fifo + "\n  Cannot open table '" + fifo +
                             "': not a regular file\n");
    EXPECT_TRUE(fs::exists(Path("out/a.Csv")));
    EXPECT_TRUE(fs::exists(Path("out/b.Csv")));
    EXPECT_FALSE(fs::exists(Path("out/fifo.Csv")));

    for (const std::string& source : {fifo, std::string("/dev/zero")}) {
        const TCliResult one = Run({source, Path("x.csv")}, quick);
        ASSERT_FALSE(one.timedOut) << source;
        EXPECT_EQ(one.status, 1) << source;
        EXPECT_NE(one.err.find("': not a regular file\n"), std::string::npos) << one.err;
        EXPECT_FALSE(fs::exists(Path("x.csv")));
    }
}

// Text the program could not write makes the status a failure, as with the
// standard tools; a run that had nothing to write there is not hurt.
TEST_F(CliSurroundings, StandardOutputOrErrorThatCannotBeWrittenFailsTheRun) {
    const std::string table = WriteTable("T.db");
    const std::string miscounted = WriteTable("M.db", 2);
    // The warning on standard error of a run that succeeds.
    const TCliResult warned = Run({miscounted, Path("m.csv")});
    ASSERT_EQ(warned.status, 0) << warned.err;
    ASSERT_EQ(warned.err, "dorvek-cli: Uyarı: Table '" + miscounted +
                              "': the header counts 2 records, but its blocks hold 3\n");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        TCliStreams streams;
        int status;
        std::string err;  // "" when standard error is not looked at
    };
    TCliStreams full, closed, fullErr;
    full.Out = "/dev/full";
    closed.CloseOut = true;
    fullErr.Err = "/dev/full";
    const std::string noSpace = "dorvek-cli: Standart çıktıya yazılamadı: No space left on device\n";
    const Case cases[] = {
        {"help into a full disk", {"--help"}, full, 1, noSpace},
        {"help with standard output closed", {"--help"}, closed, 1,
         "dorvek-cli: Standart çıktıya yazılamadı: Bad file descriptor\n"},
        {"the count of a batch into a full disk", {"--out-dir", Path("out"), table}, full, 1, noSpace},
        {"a warning into a full disk", {miscounted, Path("m2.csv")}, fullErr, 1, ""},
        {"one table writes nothing to standard output", {table, Path("t.csv")}, closed, 0, ""},
        {"a usage error keeps its status", {"--yok"}, fullErr, 2, ""},
    };
    for (const Case& c : cases) {
        const TCliResult r = Run(c.args, c.streams);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.what;
        }
    }
    // The files themselves were written.
    EXPECT_EQ(ReadFile(Path("out/T.Csv")), ReadFile(Path("t.csv")));
    EXPECT_EQ(ReadFile(Path("m2.csv")), ReadFile(Path("m.csv")));
}

// A reader that closes its pipe ends the run: from SIGPIPE at its default, or
// with status 1 and no message when the caller ignores SIGPIPE.
TEST_F(CliSurroundings, AReaderThatClosedThePipeEndsTheRun) {
    const auto runIntoClosedPipe = [&] {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        ::close(pipeEnds[0]);
        TCliStreams piped;
        piped.OutFd = pipeEnds[1];
        const TCliResult r = Run({"--help"}, piped);
        ::close(pipeEnds[1]);
        return r;
    };
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const TCliResult killed = runIntoClosedPipe();
    std::signal(SIGPIPE, SIG_IGN);
    const TCliResult ignored = runIntoClosedPipe();
    std::signal(SIGPIPE, previous);

    EXPECT_EQ(killed.signal, SIGPIPE) << killed.status;
    EXPECT_EQ(ignored.signal, 0);
    EXPECT_EQ(ignored.status, 1);
    EXPECT_EQ(ignored.err, "");
}

// Escape sequences in names are shown as escapes in every message, never sent
// to the terminal; Turkish letters in UTF-8 stay as they are.
TEST_F(CliSurroundings, ControlCharactersInNamesAreShownEscaped) {
    const std::string red = "\x1b[31m", shownRed = "\\033[31m";
    const std::string missing = Path(red + "yok\x07.db"), shownMissing = Path(shownRed + "yok\\007.db");

    std::ofstream(Path("dosya\x1b")) << "a file where a folder should be";
    const std::string table = WriteTable("tablo.db");
    const std::string miscounted = WriteTable(red + "M.db", 2);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{missing, Path("x.csv")},
         "dorvek-cli: Paradox dosyası açılamadı: " + shownMissing + "\n  Cannot open table '" + shownMissing +
             "': No such file or directory\n"},
        {{Path("\xC5\x9F" "irket.db"), Path("x.csv")},
         "dorvek-cli: Paradox dosyası açılamadı: " + Path("\xC5\x9F" "irket.db") + "\n  Cannot open table '" +
             Path("\xC5\x9F" "irket.db") + "': No such file or directory\n"},
        {{"--" + red + "x", Path("x.csv")},
         "dorvek-cli: bilinmeyen seçenek: --" + shownRed + "x\nYardım için: dorvek-cli --help\n"},
        {{"--password-file", Path("parola\x1b"), table, Path("x.csv")},
         "dorvek-cli: Parola dosyası okunamadı: " + Path("parola\\033") + ": No such file or directory\n"},
        {{miscounted, Path("m.csv")},
         "dorvek-cli: Uyarı: Table '" + Path(shownRed + "M.db") +
             "': the header counts 2 records, but its blocks hold 3\n"},
    };
    for (const Case& c : cases) {
        const TCliResult r = Run(c.args);
        EXPECT_EQ(r.err, c.err);
    }

    // The file that could not be created, with the engine's message naming it.
    const TCliResult notCreated = Run({table, Path("dosya\x1b/x.csv")});
    EXPECT_EQ(notCreated.status, 1);
    EXPECT_EQ(notCreated.err.rfind("dorvek-cli: Yeni dosya oluşturulamadı: " + Path("dosya\\033/x.csv") + "\n  ", 0),
              0u)
        << notCreated.err;
    EXPECT_EQ(notCreated.err.find('\x1b'), std::string::npos) << notCreated.err;
}

} // namespace
