// One table on several workers: dorvek-cli --jobs 8 writes exactly what
// --jobs 1 writes, and says exactly the same, on tables of many blocks of
// every kind and on every fixture; a stop signal still stops it with nothing
// left behind.

#include "CliProcess.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;
using Args = std::vector<std::string>;

std::string Shown(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

class CliJobs : public TTempDirTest {
protected:
    CliJobs() : TTempDirTest("dorvek-clijobs-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the conversion with one worker and with eight, into files and into
    // standard output, and expects the same bytes, messages and status.
    void ExpectTheSame(const std::string& table, Args options, const std::string& locale = "C") {
        struct Run {
            TCliResult result;
            std::string file;
        };
        auto run = [&](const char* jobs, bool toFile) {
            Args args = options;
            args.insert(args.end(), {"--jobs", jobs, table});
            const std::string target = Path(std::string("out-") + jobs);
            fs::remove(target);
            args.push_back(toFile ? target : "-");
            Run r{RunCli(DORVEK_CLI, args, dir_, locale), toFile ? ReadFile(target) : std::string()};
            // The messages name the target: the same name for both.
            for (std::size_t at; (at = r.result.err.find(target)) != std::string::npos;)
                r.result.err.replace(at, target.size(), "TARGET");
            return r;
        };
        for (bool toFile : {true, false}) {
            SCOPED_TRACE(Shown(options) + " " + table + (toFile ? " into a file" : " to standard output"));
            const Run one = run("1", toFile), eight = run("8", toFile);
            EXPECT_EQ(one.result.status, eight.result.status);
            EXPECT_EQ(one.result.out, eight.result.out);
            EXPECT_EQ(one.result.err, eight.result.err);
            EXPECT_EQ(one.file, eight.file);
        }
    }

    // Records of every type in small blocks: hundreds of blocks.
    std::string EveryTypeTable(const std::string& name, const std::string& password = {}) {
        const std::string path = Path(name);
        ParadoxWriter w(path, Level::V7, 1, 1254);
        if (!password.empty()) w.SetPassword(password);
        for (auto [type, size, field] : std::vector<std::tuple<char, int, const char*>>{
                 {'A', 12, "Ad"}, {'S', 0, "Kisa"}, {'I', 0, "Uzun"}, {'+', 0, "Sira"}, {'N', 0, "Oran"},
                 {'$', 0, "Tutar"}, {'L', 0, "Var"}, {'#', 3, "Tam"}, {'D', 0, "Gun"}, {'T', 0, "Saat"},
                 {'@', 0, "An"}, {'M', 20, "Not"}, {'Y', 3, "Bayt"}})
            w.AddField(type, size, field);
        w.SetRecordsPerBlock(3);
        for (int i = 1; i <= 1500; ++i) {
            if (i % 11 == 0) {
                w.AddRecord(std::vector<Value>(13));
                continue;
            }
            const std::string text = "\xC7" "ok g\xFC" "zel " + std::to_string(i); // "Çok güzel" in 1254
            w.AddRecord({text, i % 30000 - 15000, i * 7919, i, i / 7.0, i * 0.01, i % 2 == 0,
                         std::to_string(i) + ".125", ParadoxDay(1990, 1, 1) + i, i * 1000 + 5,
                         (ParadoxDay(2000, 1, 1) + i) * 86400000.0 + i, "not " + std::to_string(i),
                         Value::Raw(std::string(1, static_cast<char>(i & 0xFF)))});
        }
        w.Finish();
        return path;
    }
};

TEST_F(CliJobs, TablesOfManyBlocksComeOutTheSame) {
    const std::string table = EveryTypeTable("T.db");
    ExpectTheSame(table, {});
    ExpectTheSame(table, {}, "tr_TR.UTF-8");
    ExpectTheSame(table, {"--format", "csv"});
    // A double-byte target: what it cannot carry is counted over all parts.
    ExpectTheSame(table, {"--format", "csv", "--encoding", "CP932"});
    ExpectTheSame(table, {"--format", "csv", "--code-page", "1252", "--encoding", "IBM857"});

    std::ofstream(Path("pw")) << "gizli\n";
    const std::string protectedTable = EveryTypeTable("P.db", "gizli");
    ExpectTheSame(protectedTable, {"--password-file", Path("pw")});
    ExpectTheSame(protectedTable, {"--format", "csv", "--password-file", Path("pw")});
}

// A value that fails in the first record of a part: nothing of its line.
TEST_F(CliJobs, AFailureInAPartEndsTheOutputWhereOneWorkerEndsIt) {
    const std::string table = Path("F.db");
    {
        ParadoxWriter w(table, Level::V7, 1);
        w.AddField('I', "Id");
        w.AddField('M', 14, "Not");
        w.SetRecordsPerBlock(2);
        // The leader holds 4 bytes; the 700th value says it holds 5 there.
        for (int i = 1; i <= 900; ++i)
            w.AddRecord({i, i == 700 ? Value::Raw(BlobFieldBytes(14, "abcd", 0, 5, 1)) : Value("ab")});
        w.Finish();
    }
    ExpectTheSame(table, {"--format", "csv"});
    const TCliResult r = RunCli(DORVEK_CLI, {"--format", "csv", "--jobs", "8", table, "-"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("record 700"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() - 10), "\r\n699,ab\r\n");
}

TEST_F(CliJobs, LargeObjectsFromTheMbFile) {
    const std::string table = Path("M.db");
    {
        MbWriter mb;
        ParadoxWriter w(table, Level::V7, 1);
        w.AddField('I', "Id");
        w.AddField('M', 11, "Not");
        w.AddField('B', 10, "Veri");
        w.SetRecordsPerBlock(2);
        for (int i = 1; i <= 600; ++i)
            w.AddRecord({i, mb.Store('M', 11, "satır " + std::to_string(i) + std::string(i % 50, 'x') + "\r\nson"),
                         mb.Store('B', 10, std::string(static_cast<std::size_t>(i % 300), static_cast<char>(i)),
                                  i % 3 ? BlobPlace::Slot : BlobPlace::Single)});
        w.Finish();
        mb.Write(Path("M.mb"));
    }
    ExpectTheSame(table, {"--format", "csv"});
    ExpectTheSame(table, {"--format", "csv", "--binary", "base64"});
}

// A block of the .MB that two records far apart both claim: the later one is
// damage wherever the parts were read, and the run says so as one worker does.
TEST_F(CliJobs, AnMbBlockClaimedByTwoPartsFailsAsInOneWalk) {
    const std::string table = Path("C.db");
    {
        MbWriter mb;
        ParadoxWriter w(table, Level::V7, 1);
        w.AddField('I', "Id");
        w.AddField('B', 10, "Veri");
        w.SetRecordsPerBlock(2);
        const Value shared = mb.Store('B', 10, std::string(5000, 'a'), BlobPlace::Single);
        for (int i = 1; i <= 400; ++i)
            w.AddRecord({i, i == 3 || i == 390 ? shared : mb.Store('B', 10, "v" + std::to_string(i))});
        w.Finish();
        mb.Write(Path("C.mb"));
    }
    ExpectTheSame(table, {"--format", "csv"});
    const TCliResult r = RunCli(DORVEK_CLI, {"--format", "csv", "--jobs", "8", table, "-"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("record 390"), std::string::npos) << r.err;
}

TEST_F(CliJobs, EveryFixtureComesOutTheSame) {
    for (const char* folder : {DORVEK_FIXTURES, DORVEK_FIXTURES "/../paradox-mb"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".db" && ext != ".DB") continue;
            ExpectTheSame(entry.path().string(), {});
            ExpectTheSame(entry.path().string(), {"--format", "csv"});
        }
}

// A stop signal while the workers run: the run stops, removes its temporary
// file and leaves the previous target as it was.
TEST_F(CliJobs, AStopSignalStopsTheWorkers) {
    const std::string table = Path("B.db");
    {
        ParadoxWriter w(table, Level::V7, 4);
        w.AddField('A', 40, "Ad");
        w.AddField('N', "Oran");
        w.AddField('@', "An");
        for (int i = 1; i <= 1500000; ++i)
            w.AddRecord({"kayit " + std::to_string(i), i / 3.0, (ParadoxDay(2000, 1, 1) + i % 5000) * 86400000.0});
        w.Finish();
    }
    const std::string target = Path("t.csv");
    std::ofstream(target) << "previous";
    TTemporaryFileWatch watch(dir_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const pid_t pid = SpawnCli(DORVEK_CLI, {"--format", "csv", "--jobs", "8", table, target}, "C", {}, actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(pid, 0);
    const bool created = watch.Wait(".t.csv.");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(created);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(ReadFile(target), "previous");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".t.csv.", 0), std::string::npos) << entry.path();
}

} // namespace
