// dorvek-cli on whole archives, as a process: tables converted at once give
// the targets, messages and exit status of a run of one table at a time; the
// messages come in the order of the sources; two tables of one target wait
// for each other; the manifest against a strict JSON reader, the targets' sizes
// and sha256sum; a run stopped by SIGINT and resumed ends as a run that was
// never stopped; protected tables at once never ask.

#include "CliProcess.h"
#include "NameTables.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;
using Args = std::vector<std::string>;

const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;
const std::string kChecker = DORVEK_MANIFEST_CHECK;

// Why a protected table did not open when nothing could ask for its password.
std::string NoPassword(const std::string& table) {
    return table + " tablosu parola ile korunuyor ve parola verilmedi: standart girdi bir uçbirim değil. Parolayı "
                   "bir dosyanın ilk satırına yazıp --password-file DOSYA ile verin ya da komutu bir uçbirimde "
                   "çalıştırın.";
}

// Every file below folder (hidden ones too) with its bytes, by its path below it.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
        else if (entry.is_directory()) files[fs::relative(entry.path(), folder).string() + "/"] = "";
    return files;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a program (not dorvek-cli) and waits for it; its standard output.
std::string RunTool(const std::vector<std::string>& args, int& status) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(ends[0]);
    status = -1;
    if (started && ::waitpid(pid, &status, 0) == pid) status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class CliArchive : public TTempDirTest {
protected:
    CliArchive() : TTempDirTest("dorvek-cliarchive-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    TCliResult Run(Args args, const std::string& locale = "C") { return RunCli(kCli, std::move(args), dir_, locale); }

    // Records r0 ... r(records-1) in one alpha field, four to a block of 1 KB.
    std::string NameTable(const std::string& name, int records, const std::string& password = "",
                          const std::function<void(std::string&)>& damage = {}) {
        fs::create_directories(fs::path(Path(name)).parent_path());
        return WriteNameTable(Path(name), records, password, damage);
    }

    // Every field type over many blocks, a fifth of the values blank; with
    // an .MB file, the memo and binary values of every third record are kept there.
    std::string EveryTypeTable(const std::string& name, int records, bool withMb, int seed = 0) {
        const std::string path = Path(name);
        fs::create_directories(fs::path(path).parent_path());
        MbWriter mb;
        ParadoxWriter w(path, Level::V7, 2);
        for (auto [type, size, field] : {std::tuple{'+', 0, "Id"}, {'A', 14, "Ad"}, {'N', 0, "Tutar"},
                                         {'$', 0, "Para"}, {'S', 0, "Kisa"}, {'I', 0, "Uzun"}, {'#', 2, "Bcd"},
                                         {'D', 0, "Gun"}, {'T', 0, "Saat"}, {'@', 0, "An"}, {'L', 0, "Evet"},
                                         {'Y', 4, "Ham"}, {'M', 20, "Not"}, {'B', 20, "Veri"},
                                         {'F', 20, "Bicimli"}, {'O', 20, "Ole"}, {'G', 20, "Resim"}})
            w.AddField(type, size, field);
        for (int i = 0; i < records; ++i) {
            const int k = i + seed;
            auto blank = [&](int column) { return (k + column) % 5 == 0; };
            auto lob = [&](char type, const std::string& text) -> Value {
                if (withMb && k % 3 == 0) return mb.Store(type, 20, text + std::string(40, 'x'), BlobPlace::Slot);
                return type == 'O' || type == 'G' ? Value() : Value(text);
            };
            std::vector<Value> v = {
                k + 1,
                blank(1) ? Value() : Value("Kayit " + std::to_string(k)),
                blank(2) ? Value() : Value(k * 1.25 - 7),
                blank(3) ? Value() : Value(k * 0.01),
                blank(4) ? Value() : Value(k % 30000 - 15000),
                blank(5) ? Value() : Value(static_cast<long long>(k) * 7919 - 1000000),
                blank(6) ? Value() : Value(std::to_string(k % 1000) + "." + std::to_string(10 + k % 90)),
                blank(7) ? Value() : Value(ParadoxDay(2000, 1, 1) + k % 9000),
                blank(8) ? Value() : Value((k * 1237) % 86400000),
                blank(9) ? Value() : Value(ParadoxDay(1990, 6, 15) * 86400000.0 + (k * 997.0)),
                blank(10) ? Value() : Value(k % 2 == 0),
                blank(11) ? Value() : Value::Raw(std::string{char(k), char(k >> 8), '\0', '\xFF'}),
                blank(12) ? Value() : lob('M', "not " + std::to_string(k)),
                blank(13) ? Value() : lob('B', "veri"),
                blank(14) ? Value() : lob('F', "bicim"),
                blank(15) ? Value() : lob('O', "ole"),
                blank(16) ? Value() : lob('G', "resim"),
            };
            w.AddRecord(v);
        }
        w.Finish();
        if (withMb) mb.Write(fs::path(path).replace_extension(".MB").string());
        return path;
    }

    std::string WriteFile(const std::string& name, const std::string& content) {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }

    // A folder of every fixture table (those with .MB files in a sub-folder)
    // and written ones: every field type with and without .MB, damaged ones,
    // protected ones (two with the password file's password, one with
    // another), and files that are no tables.
    std::string Archive() {
        const fs::path archive = dir_ / "arsiv";
        fs::create_directories(archive / "mb");
        for (const auto& entry : fs::directory_iterator(kFixtures)) fs::copy(entry.path(), archive);
        for (const auto& entry : fs::directory_iterator(fs::path(kFixtures).parent_path() / "paradox-mb"))
            fs::copy(entry.path(), archive / "mb");
        EveryTypeTable("arsiv/YAZILI1.DB", 3000, false);
        EveryTypeTable("arsiv/mb/YAZILI2.DB", 2000, true, 7);
        EveryTypeTable("arsiv/alt/YAZILI3.DB", 500, true, 11);
        NameTable("arsiv/alt/derin/kirik1.db", 20, "", [](std::string& b) { Put16(b, Block(2, 1024) + 4, 3); });
        NameTable("arsiv/kirik2.db", 20, "", [](std::string& b) { Put16(b, Block(1, 1024), 4); });
        NameTable("arsiv/kirik3.db", 20, "", [](std::string& b) { b.resize(Block(5, 1024) + 6 + 17); });
        NameTable("arsiv/kilit1.db", 30, "gizli");
        NameTable("arsiv/alt/kilit2.db", 30, "gizli");
        NameTable("arsiv/kilit3.db", 30, "baska");
        WriteFile("arsiv/bos.db", "");
        WriteFile("arsiv/metin.db", "bu bir tablo degil");
        WriteFile("parola", "gizli\n");
        return archive.string();
    }
};

} // namespace

// Every way a table can end, in both formats: the same target files, the
// same messages in the same order, the same count and exit status.
TEST_F(CliArchive, TablesAtOnceGiveWhatOneAtATimeGives) {
    const std::string archive = Archive();
    for (const Args& format : {Args{}, Args{"--format", "csv"}}) {
        std::vector<TCliResult> results;
        std::vector<std::map<std::string, std::string>> trees;
        for (const char* jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string(jobs) + (format.empty() ? " padded" : " csv"));
            // The same folder each time, as messages name it.
            const std::string out = Path("out");
            fs::remove_all(out);
            Args args = {"--jobs", jobs, "--salvage", "--recursive", "--password-file", Path("parola"), "--out-dir",
                         out};
            args.insert(args.end(), format.begin(), format.end());
            args.push_back(archive);
            results.push_back(Run(args));
            trees.push_back(Tree(out));
            EXPECT_EQ(results.back().status, 1) << results.back().err;
        }
        EXPECT_EQ(results[0].out, results[1].out);
        EXPECT_EQ(results[0].err, results[1].err);
        EXPECT_EQ(results[0].status, results[1].status);
        EXPECT_EQ(trees[0], trees[1]);
        // What the run holds: tables of every folder, written, salvaged and protected
        // ones; nothing of the failed ones, nothing left half-written.
        const std::string ext = format.empty() ? ".Csv" : ".csv";
        for (const std::string name : {"YAZILI1", "mb/YAZILI2", "alt/YAZILI3", "alt/derin/kirik1", "kirik2",
                                        "kirik3", "kilit1", "alt/kilit2", "CUSTOMER", "mb/AFFAIRE"})
            EXPECT_EQ(trees[1].count(name + ext), 1u) << name;
        for (const std::string name : {"kilit3", "bos", "metin"}) EXPECT_EQ(trees[1].count(name + ext), 0u) << name;
        for (const auto& [name, bytes] : trees[1]) EXPECT_NE(fs::path(name).filename().string()[0], '.') << name;
        // Four records of block 2 lost: "r4" to "r7", padded to 6 or not, and CR LF.
        EXPECT_EQ(trees[1].at("alt/derin/kirik1" + ext).size(),
                  trees[1].at("kirik2" + ext).size() - 4 * (format.empty() ? 8 : 4));
    }
}

// A long table first, then short ones that end long before it: whatever the
// order they end in, each table's messages come together, in the order of the
// sources.
TEST_F(CliArchive, MessagesComeInTheOrderOfTheSources) {
    const std::string a = Path("sira/a.db");
    fs::create_directories(Path("sira"));
    {
        // 1000 blocks of 100 records; block 2's last-record offset made invalid.
        ParadoxWriter w(a, Level::V7, 2);
        w.AddField('A', 6, "Name");
        w.AddField('I', "N");
        w.SetRecordsPerBlock(100);
        for (int i = 0; i < 100000; ++i) w.AddRecord({"r" + std::to_string(i % 1000), i});
        w.Finish();
        std::string bytes = ReadFile(a);
        Put16(bytes, Block(2, 2048) + 4, 3);
        std::ofstream(a, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string b = NameTable("sira/b.db", 8, "", [](std::string& bytes) { bytes[0x78] = 0x7F; });
    const std::string c = NameTable("sira/c.db", 20, "", [](std::string& bytes) { Put16(bytes, Block(2, 1024) + 4, 3); });
    const std::string d = NameTable("sira/d.db", 8, "gizli");
    const std::string e = NameTable("sira/e.db", 8);
    const std::string out = Path("out");
    for (const char* jobs : {"4", "1"}) {
        SCOPED_TRACE(jobs);
        const TCliResult r = Run({"--jobs", jobs, "--salvage", "--out-dir", out, Path("sira")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "5 tablodan 3 tanesi dönüştürüldü.\n");
        const std::vector<std::string> lines = LinesOf(r.err);
        ASSERT_EQ(lines.size(), 10u) << r.err;
        const std::vector<std::string> expected = {
            "dorvek-cli: Hasarlı tablo kurtarıldı: " + a + " -> " + out + "/a.Csv",
            "  blok 2 atlandı: son kaydın konumu (3) geçersiz",
            "  99900 kayıt yazıldı, başlık 100000 kayıt sayıyor, 1 blok atlandı.",
            "dorvek-cli: Paradox dosyası açılamadı: " + b,
            lines[4], // the engine's reason
            "dorvek-cli: Hasarlı tablo kurtarıldı: " + c + " -> " + out + "/c.Csv",
            "  blok 2 atlandı: son kaydın konumu (3) geçersiz",
            "  16 kayıt yazıldı, başlık 20 kayıt sayıyor, 1 blok atlandı.",
            "dorvek-cli: Paradox dosyası açılamadı: " + d,
            "  " + NoPassword(d),
        };
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(lines[4].rfind("  ", 0), 0u);
        EXPECT_EQ(ReadFile(out + "/c.Csv"), Lines({{0, 3}, {8, 19}}));
        EXPECT_EQ(ReadFile(out + "/e.Csv"), Lines({{0, 7}}));
    }
}

// Two tables that would meet in one target: the second is passed over only
// when the first was written, so it waits for the first, a long one, to end.
TEST_F(CliArchive, TheSecondTableOfATargetWaitsForTheFirst) {
    const std::string locked = NameTable("d1/T.db", 4, "gizli");
    const std::string first = NameTable("d2/T.db", 40000);
    const std::string five = NameTable("d3/T.db", 5);
    const std::string other = NameTable("d3/U.db", 2);
    const std::string out = Path("out");
    for (const char* jobs : {"8", "1"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(out);
        const TCliResult r = Run({"--jobs", jobs, "--out-dir", out, locked, first, five, other});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "4 tablodan 2 tanesi dönüştürüldü.\n");
        EXPECT_EQ(r.err, "dorvek-cli: Paradox dosyası açılamadı: " + locked + "\n  " + NoPassword(locked) +
                             "\ndorvek-cli: Dönüştürülmedi: " + five + " -> " + out + "/T.Csv\n  Bu dosya, bu "
                             "çalıştırmada " + first + " tablosundan yazılan " + out + "/T.Csv ile aynı dosya; ikinci "
                             "tablo birincinin üzerine yazılmaz.\n");
        EXPECT_EQ(ReadFile(out + "/T.Csv"), Lines({{0, 39999}}));
        EXPECT_EQ(ReadFile(out + "/U.Csv"), Lines({{0, 1}}));
    }
}

// The manifest read by a strict JSON reader (tests/cli/manifest_check.py):
// every table once, the outcome, records and losses the tables hold, and the
// targets' real sizes and digests as sha256sum gives them.
TEST_F(CliArchive, TheManifestTellsEveryTableAndItsTarget) {
    const std::string ok = NameTable("m/ok.db", 20);
    const std::string salvaged = NameTable("m/kirik.db", 20, "", [](std::string& b) { Put16(b, Block(2, 1024) + 4, 3); });
    const std::string counted = NameTable("m/sayi.db", 20, "", [](std::string& b) { b[0x06] = 25; });
    const std::string locked = NameTable("m/kilit.db", 6, "gizli");
    const std::string wrong = NameTable("m/yanlis.db", 6, "baska");
    // A table whose first field has a type no table has: it does not open.
    const std::string bad = NameTable("m/bozuk.db", 4, "", [](std::string& bytes) { bytes[0x78] = 0x7F; });
    const std::string every = EveryTypeTable("m/her.db", 700, true);
    WriteFile("parola", "gizli\n");
    const std::string out = Path("out"), manifest = Path("manifest.jsonl");
    const TCliResult r = Run({"--jobs", "8", "--format", "csv", "--salvage", "--password-file", Path("parola"),
                              "--manifest", manifest, "--out-dir", out, Path("m")});
    EXPECT_EQ(r.status, 1) << r.err;

    int status = -1;
    const std::string checked = RunTool({"/usr/bin/python3", kChecker, manifest}, status);
    ASSERT_EQ(status, 0) << checked;
    std::map<std::string, std::vector<std::string>> lines;
    for (const std::string& line : LinesOf(checked)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 9u) << line;
        EXPECT_TRUE(lines.emplace(fields[0], fields).second) << "twice: " << fields[0];
    }
    ASSERT_EQ(lines.size(), 7u) << checked;

    // source -> outcome, records, header's records, losses, the error's first line.
    const std::map<std::string, std::vector<std::string>> expected = {
        {ok, {"converted", "20", "20", "-", "-"}},
        {salvaged, {"salvaged", "16", "20", "blok 2 atlandı: son kaydın konumu (3) geçersiz", "-"}},
        {counted, {"salvaged", "20", "25", "", "-"}},
        {locked, {"converted", "6", "6", "-", "-"}},
        {wrong, {"failed", "-", "-", "-", "Paradox dosyası açılamadı: " + wrong}},
        {bad, {"failed", "-", "-", "-", "Paradox dosyası açılamadı: " + bad}},
        {every, {"converted", "700", "700", "-", "-"}},
    };
    std::vector<std::string> sumArgs = {"/usr/bin/sha256sum"};
    for (const auto& [source, want] : expected) {
        SCOPED_TRACE(source);
        ASSERT_EQ(lines.count(source), 1u);
        const std::vector<std::string>& got = lines.at(source);
        EXPECT_EQ(got[1], out + "/" + fs::path(source).stem().string() + ".csv");
        EXPECT_EQ((std::vector<std::string>{got[2], got[3], got[4], got[7], got[8]}), want);
        if (want[0] == "failed") {
            EXPECT_EQ(got[5], "-");
            EXPECT_FALSE(fs::exists(got[1]));
        } else {
            EXPECT_EQ(got[5], std::to_string(fs::file_size(got[1])));
            sumArgs.push_back(got[1]);
        }
    }
    for (const std::string& line : LinesOf(RunTool(sumArgs, status))) {
        const std::string sum = line.substr(0, 64), file = line.substr(66);
        bool found = false;
        for (const auto& [source, got] : lines)
            if (got[1] == file) {
                EXPECT_EQ(got[6], sum) << file;
                found = true;
            }
        EXPECT_TRUE(found) << line;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sumArgs.size(), 6u);
}

// Stopped by SIGINT once some tables are in the manifest, the run leaves no
// temporary file; resumed, it converts only the rest and ends with the targets
// of a run never stopped, every table once in the manifest. Then a changed
// source, a touched one and a changed target are converted again, and
// nothing else.
TEST_F(CliArchive, AStoppedRunResumedEndsAsARunNeverStopped) {
    constexpr int kTables = 30;
    auto name = [](int i) { return std::string(i < 10 ? "T0" : "T") + std::to_string(i); };
    fs::create_directories(Path("arsiv"));
    auto write = [&](int i, int shift) {
        ParadoxWriter w(Path("arsiv/" + name(i) + ".db"), Level::V7, 2);
        w.AddField('A', 12, "Ad");
        w.AddField('I', "N");
        for (int k = 0; k < 60000; ++k) w.AddRecord({"a" + std::to_string((k + shift) % 997), k * (i + 1) + shift});
        w.Finish();
    };
    for (int i = 0; i < kTables; ++i) write(i, 0);
    const std::string full = Path("full"), part = Path("part"), manifest = Path("m.jsonl");
    ASSERT_EQ(Run({"--jobs", "3", "--out-dir", full, Path("arsiv")}).status, 0);

    // The manifest's lines are the test's clock: once four tables are in it, SIGINT.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_MODIFY | IN_CREATE), 0);
    const int outFd = ::open(Path("stop-out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(Path("stop-err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = StartCli(kCli, {"--jobs", "3", "--manifest", manifest, "--out-dir", part, Path("arsiv")}, outFd,
                               errFd);
    ::close(outFd);
    ::close(errFd);
    ASSERT_GT(pid, 0);
    std::size_t finished = 0;
    alignas(inotify_event) char events[4096];
    for (pollfd p{watch, POLLIN, 0}; finished < 4 && ::poll(&p, 1, 30000) == 1;) {
        while (::read(watch, events, sizeof events) > 0) {}
        finished = LinesOf(ReadFile(manifest)).size();
    }
    ::close(watch);
    ASSERT_GE(finished, 4u);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Each table under way says it was stopped, and nothing was written for
    // it (the tables may as well all have been between their records' end and
    // their manifest line).
    for (const std::string& line : LinesOf(ReadFile(Path("stop-err"))))
        EXPECT_TRUE(line.rfind("dorvek-cli: Dönüştürme durduruldu (SIGINT): ", 0) == 0 ||
                    line == "  Hiçbir şey yazılmadı: dosya oluşturulmadı.")
            << line;
    EXPECT_EQ(ReadFile(Path("stop-out")), "") << "no count after a stop";

    int checkStatus = -1;
    const std::size_t before = LinesOf(RunTool({"/usr/bin/python3", kChecker, manifest}, checkStatus)).size();
    EXPECT_EQ(checkStatus, 0) << "every line whole";
    EXPECT_LT(before, static_cast<std::size_t>(kTables)) << "stopped part-way";
    for (const auto& [file, bytes] : Tree(part)) EXPECT_NE(file[0], '.') << "left behind: " << file;

    auto sources = [&] {
        std::multiset<std::string> all;
        for (const std::string& line : LinesOf(RunTool({"/usr/bin/python3", kChecker, manifest}, checkStatus)))
            all.insert(line.substr(0, line.find('\t')));
        return all;
    };
    std::multiset<std::string> everyTable;
    for (int i = 0; i < kTables; ++i) everyTable.insert(Path("arsiv") + "/" + name(i) + ".db");

    TCliResult resumed = Run({"--jobs", "3", "--resume", manifest, "--out-dir", part, Path("arsiv")});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(resumed.out, "30 tablodan 30 tanesi dönüştürüldü (" + std::to_string(before) +
                               " tanesi önceki bir çalıştırmada).\n");
    EXPECT_EQ(Tree(part), Tree(full));
    EXPECT_EQ(sources(), everyTable);

    // A source of other bytes (the same size, a later time), one only touched,
    // and a target changed since: these three again, nothing else.
    write(5, 1);
    fs::last_write_time(Path("arsiv/T05.db"), fs::last_write_time(Path("arsiv/T05.db")) + std::chrono::seconds(2));
    fs::last_write_time(Path("arsiv/T09.db"), fs::last_write_time(Path("arsiv/T09.db")) + std::chrono::seconds(2));
    std::ofstream(part + "/T07.Csv", std::ios::app) << "x";
    ASSERT_EQ(Run({Path("arsiv/T05.db"), Path("T05-new.Csv")}).status, 0);
    resumed = Run({"--jobs", "3", "--resume", manifest, "--out-dir", part, Path("arsiv")});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out, "30 tablodan 30 tanesi dönüştürüldü (27 tanesi önceki bir çalıştırmada).\n");
    std::map<std::string, std::string> expected = Tree(full);
    expected["T05.Csv"] = ReadFile(Path("T05-new.Csv"));
    EXPECT_EQ(Tree(part), expected);
    for (int i : {5, 7, 9}) everyTable.insert(Path("arsiv") + "/" + name(i) + ".db");
    EXPECT_EQ(sources(), everyTable);
}

// Tables at once never ask for a password, even on a terminal: a protected
// table fails saying how to give it. One at a time, the terminal is asked as
// always. The run's one progress line ends wiped before the count.
TEST_F(CliArchive, ProtectedTablesAtOnceNeverAsk) {
    const std::string locked = NameTable("k/kilit.db", 12, "gizli");
    NameTable("k/acik.db", 12);
    const std::string out = Path("out");
    const TCliResult atOnce = RunOnTerminal(kCli, {"--jobs", "2", "--out-dir", out, Path("k")}, {"gizli"});
    EXPECT_EQ(atOnce.status, 1);
    EXPECT_EQ(atOnce.out.find("parolası: "), std::string::npos) << atOnce.out;
    EXPECT_NE(atOnce.out.find("dorvek-cli: Paradox dosyası açılamadı: " + locked + "\r\n"), std::string::npos)
        << atOnce.out;
    EXPECT_NE(atOnce.out.find("  " + locked + " tablosu parola ile korunuyor ve parola verilmedi: birden çok tablo "
                              "aynı anda dönüştürülürken parola sorulmaz. Parolayı bir dosyanın ilk satırına yazıp "
                              "--password-file DOSYA ile verin ya da --jobs 1 ile çalıştırın.\r\n"),
              std::string::npos)
        << atOnce.out;
    EXPECT_NE(atOnce.out.find("/2 tablo, "), std::string::npos) << atOnce.out;
    // The count on a line of its own: after the line was wiped, or after a message.
    const std::size_t count = atOnce.out.find("2 tablodan 1 tanesi dönüştürüldü.\r\n");
    ASSERT_NE(count, std::string::npos) << atOnce.out;
    ASSERT_GE(count, 4u);
    EXPECT_TRUE(atOnce.out.compare(count - 4, 4, "\r\033[K") == 0 || atOnce.out.compare(count - 2, 2, "\r\n") == 0)
        << atOnce.out;
    EXPECT_EQ(ReadFile(out + "/acik.Csv"), Lines({{0, 11}}));
    EXPECT_FALSE(fs::exists(out + "/kilit.Csv"));

    const TCliResult inTurn = RunOnTerminal(kCli, {"--jobs", "1", "--out-dir", out, Path("k")}, {"gizli"});
    EXPECT_EQ(inTurn.status, 0) << inTurn.out;
    EXPECT_NE(inTurn.out.find(locked + " tablosunun parolası: "), std::string::npos) << inTurn.out;
    EXPECT_EQ(ReadFile(out + "/kilit.Csv"), Lines({{0, 11}}));
}

// A manifest that cannot be opened stops the run before any table; one that
// cannot be written is said at the end, the tables still converted (status
// 1); lines of a resumed manifest that cannot be read are said, and their
// tables converted again. A single table resumes too.
TEST_F(CliArchive, AManifestThatCannotBeUsed) {
    const std::string table = NameTable("t/A.db", 5);
    const std::string out = Path("out");
    TCliResult r = Run({"--manifest", Path("yok/m.jsonl"), "--out-dir", out, Path("t")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("dorvek-cli: Manifest dosyası açılamadı: " + Path("yok/m.jsonl") + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));

    NameTable("t/B.db", 3);
    for (const char* jobs : {"1", "2"}) {
        r = Run({"--jobs", jobs, "--manifest", "/dev/full", "--out-dir", out, Path("t")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "2 tablodan 2 tanesi dönüştürüldü.\n");
        EXPECT_EQ(r.err, "dorvek-cli: Manifest dosyası yazılamadı: /dev/full\n  No space left on device\n");
        EXPECT_EQ(ReadFile(out + "/A.Csv"), Lines({{0, 4}}));
        EXPECT_EQ(ReadFile(out + "/B.Csv"), Lines({{0, 2}}));
    }
    fs::remove(Path("t/B.db"));

    const std::string manifest = WriteFile("m.jsonl", "bozuk satir\n{\"source\":");
    r = Run({"--resume", manifest, "--out-dir", out, Path("t")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "dorvek-cli: Uyarı: " + manifest +
                         ": manifest dosyasının 2 satırı okunamadı; o satırların tabloları yeniden dönüştürülür.\n");
    EXPECT_EQ(r.out, "1 tablodan 1 tanesi dönüştürüldü.\n");
    // The cut line was ended before the new one.
    const std::vector<std::string> lines = LinesOf(ReadFile(manifest));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "{\"source\":");
    EXPECT_EQ(lines[2].rfind("{\"source\":\"" + table + "\",", 0), 0u) << lines[2];

    // One table: converted, then passed over without a word while it stays as it is.
    const std::string single = Path("tek.jsonl");
    for (int run = 0; run < 2; ++run) {
        r = Run({"--resume", single, table, Path("tek.Csv")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(LinesOf(ReadFile(single)).size(), 1u);
        EXPECT_EQ(ReadFile(Path("tek.Csv")), Lines({{0, 4}}));
    }
}

// Two targets that are one file through a link between folders: at once as
// one at a time, the second waits for the first and is refused.
TEST_F(CliArchive, ATargetReachedThroughALinkWaitsForTheFirstToo) {
    const std::string first = NameTable("rec/Sub/T.db", 40000);
    const std::string second = NameTable("rec/sub/T.db", 3);
    for (const char* jobs : {"8", "1"}) {
        SCOPED_TRACE(jobs);
        const std::string out = Path(std::string("out") + jobs);
        fs::create_directories(out + "/Sub");
        fs::create_directory_symlink("Sub", out + "/sub");
        const TCliResult r = Run({"--jobs", jobs, "--recursive", "--out-dir", out, Path("rec")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
        EXPECT_EQ(r.err, "dorvek-cli: Dönüştürülmedi: " + second + " -> " + out + "/sub/T.Csv\n  Bu dosya, bu "
                         "çalıştırmada " + first + " tablosundan yazılan " + out + "/Sub/T.Csv ile aynı dosya; ikinci "
                         "tablo birincinin üzerine yazılmaz.\n");
        EXPECT_EQ(ReadFile(out + "/Sub/T.Csv"), Lines({{0, 39999}}));
    }
}
