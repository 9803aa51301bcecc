// dorvek-cli end to end, as a process, on the real fixture tables.

#include "CliProcess.h"
#include "../export/Dots.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using dorvek::test::Dots;
using dorvek::test::ReadFile;
namespace fs = std::filesystem;

namespace {

const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;

std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }

class Cli : public dorvek::test::TTempDirTest {
protected:
    Cli() : TTempDirTest("dorvek-cli-") {}

    using Result = dorvek::test::TCliResult;

    // Runs dorvek-cli with only the given locale in its environment.
    Result Run(std::vector<std::string> args, const std::string& locale = "C") {
        return dorvek::test::RunCli(kCli, std::move(args), dir_, locale);
    }

    std::string Out(const std::string& name) const { return (dir_ / name).string(); }

};

} // namespace

TEST_F(Cli, FixtureTablesInTheCLocale) {
    struct Case {
        const char* table;
        std::string expected;
    };
    const Case cases[] = {
        // +I: Id and LONG; the third LONG is blank.
        {"long.db", Dots("Id········,LONG······\r\n"
                         "1·········,1·········\r\n"
                         "2·········,2·········\r\n"
                         "3·········,··········\r\n")},
        // DT: a blank date in the fourth record, a blank time in the fifth.
        {"date7.db", Dots("DATE······,TIME······\r\n"
                          "1/1/18····,10:00:00 am\r\n"
                          "2/1/18····,10:30:00 am\r\n"
                          "1/2/18····,9:25:25 am\r\n"
                          "··········,10:00:00 am\r\n"
                          "1/1/18····,··········\r\n")},
        {"date4.db", Dots("DATE······\r\n1/1/18····\r\n2/1/18····\r\n1/2/18····\r\n")},
        {"date35.db", Dots("DATE······\r\n1/1/18····\r\n2/1/18····\r\n1/2/18····\r\n")},
        // ID long, NAME alpha of 25, MONEYS money: no column.
        {"GENERAL.DB", Dots("ID········,NAME·····················\r\n"
                            "1·········,Mari·····················\r\n"
                            "2·········,Katty····················\r\n"
                            "333333333·,Elizabet·················\r\n")},
        // One logical field: no column, so every line is empty.
        {"logical.db", "\r\n\r\n\r\n\r\n\r\n"},
        {"bcd.db", "\r\n\r\n\r\n\r\n"},
        // A time stamp: blank, then 2020-02-01 01:00:01.
        {"timestamp.db", Dots("Timestamp·\r\n··········\r\n2/1/20 1:00:01 am\r\n")},
        // 255 stored bytes, written as they are.
        {"bytes.db", Dots("BYTES·····\r\n") + std::string("1\0" "2\0" "3\0", 6) + std::string(249, '\0') + "\r\n"},
    };
    for (const Case& c : cases) {
        Result r = Run({Fixture(c.table), Out(c.table) + ".csv"});
        EXPECT_EQ(r.status, 0) << c.table << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.table;
        EXPECT_EQ(r.out, "") << c.table;
        EXPECT_EQ(ReadFile(Out(c.table) + ".csv"), c.expected) << c.table;
    }
}

TEST_F(Cli, UsesTheUsersLocale) {
    Result r = Run({Fixture("date7.db"), Out("tr.csv")}, "tr_TR.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Out("tr.csv")), Dots("DATE······,TIME······\r\n"
                                            "1.01.2018·,10:00:00··\r\n"
                                            "1.02.2018·,10:30:00··\r\n"
                                            "2.01.2018·,09:25:25··\r\n"
                                            "··········,10:00:00··\r\n"
                                            "1.01.2018·,··········\r\n"));
}

TEST_F(Cli, EveryFixtureThatOpensConverts) {
    std::vector<std::string> tables;
    for (auto& entry : fs::directory_iterator(kFixtures)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".db" || ext == ".DB") tables.push_back(entry.path().string());
    }
    ASSERT_GE(tables.size(), 29u);
    for (const std::string& table : tables) {
        bool encrypted = fs::path(table).filename() == "encrypted.db";
        Result r = Run({table, Out(fs::path(table).filename().string())});
        EXPECT_EQ(r.status, encrypted ? 1 : 0) << table << ": " << r.err;
        EXPECT_EQ(fs::exists(Out(fs::path(table).filename().string())), !encrypted) << table;
    }

    // All at once: going on after the one that fails.
    std::vector<std::string> args = {"--out-dir", Out("all")};
    args.insert(args.end(), tables.begin(), tables.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::to_string(tables.size()) + " tablodan " + std::to_string(tables.size() - 1) +
                         " tanesi dönüştürüldü.\n");
    EXPECT_NE(r.err.find("Paradox dosyası açılamadı: " + Fixture("encrypted.db")), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Out("all") + "/long.Csv"), ReadFile(Out("long.db")));
    EXPECT_TRUE(fs::exists(Out("all") + "/AREACODE.Csv"));
    EXPECT_FALSE(fs::exists(Out("all") + "/encrypted.Csv"));
}

TEST_F(Cli, TargetRulesAndFailures) {
    // No extension: ".Csv"; the directories are made.
    Result r = Run({Fixture("long.db"), Out("a/b/liste")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(Out("a/b/liste.Csv")));

    // A source that does not open: 1, the reason, the target untouched.
    r = Run({Out("missing.db"), Out("x.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("dorvek-cli: Paradox dosyası açılamadı: " + Out("missing.db") + "\n", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(Out("x.csv")));

    // The source itself as the target: refused, the table kept.
    fs::copy_file(Fixture("long.db"), Out("self.db"));
    r = Run({Out("self.db"), Out("self.db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dorvek-cli: Hedef dosya kaynak tablonun kendisi: " + Out("self.db") + "\n");
    EXPECT_EQ(ReadFile(Out("self.db")), ReadFile(Fixture("long.db")));
    fs::create_directories(Out("x"));
    fs::copy_file(Fixture("long.db"), Out("x/self.Csv"));
    r = Run({"--out-dir", Out("x"), Out("x/self.Csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kaynak tablonun kendisi"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Out("x/self.Csv")), ReadFile(Fixture("long.db")));

    // Two tables of one name in a batch: the second does not replace the first.
    fs::create_directories(Out("one"));
    fs::create_directories(Out("two"));
    fs::copy_file(Fixture("long.db"), Out("one/T.db"));
    fs::copy_file(Fixture("date4.db"), Out("two/T.db"));
    r = Run({"--out-dir", Out("batch"), Out("one/T.db"), Out("two/T.db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, "dorvek-cli: Dönüştürülmedi: " + Out("two/T.db") + " -> " + Out("batch") + "/T.Csv\n  Bu dosya, " +
                         "bu çalıştırmada " + Out("one/T.db") + " tablosundan yazılan " + Out("batch") +
                         "/T.Csv ile aynı dosya; ikinci tablo birincinin üzerine yazılmaz.\n");
    EXPECT_EQ(ReadFile(Out("batch/T.Csv")).substr(0, 2), "Id");

    // A target that cannot be created: the run's message, then the system's
    // own words in the user's language (English in the C locale).
    std::ofstream(Out("plain")) << "x";
    r = Run({Fixture("long.db"), Out("plain/x.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dorvek-cli: Yeni dosya oluşturulamadı: " + Out("plain/x.csv") +
                         "\n  I/O error 20\n  Not a directory\n");
}

// The table's other files (memo, indexes, validity, family) in its folder, in
// any letter case, are never replaced, whatever the target's spelling; the
// refusal comes before any folder is made. Files of another table, or with
// another extension, are ordinary targets.
TEST_F(Cli, NeverReplacesTheTablesOwnFiles) {
    fs::create_directories(Out("t"));
    fs::copy_file(Fixture("long.db"), Out("t/HERCULES.DB"));
    const std::string table = ReadFile(Out("t/HERCULES.DB"));
    const char* companions[] = {"HERCULES.MB", "hercules.px", "Hercules.VAL", "HERCULES.tv", "HERCULES.FAM",
                                "HERCULES.X02", "HERCULES.Y0a", "HERCULES.XG0", "hercules.yg1"};
    for (const char* name : companions) std::ofstream(Out("t/") + name) << "family file " << name;
    fs::create_symlink(Out("t/HERCULES.MB"), Out("link.csv"));
    fs::create_hard_link(Out("t/hercules.px"), Out("hard.csv"));
    fs::create_symlink(Out("t/HERCULES.DB"), Out("table.Csv"));

    struct Case {
        std::string target;
        std::string said; // the file the refusal names
        bool isTable;
    };
    std::vector<Case> cases;
    for (const char* name : companions) cases.push_back({Out("t/") + name, Out("t/") + name, false});
    const Case spellings[] = {
        {Out("link.csv"), Out("t/HERCULES.MB"), false},
        {Out("hard.csv"), Out("t/hercules.px"), false},
        {Out("t/./Hercules.VAL"), Out("t/Hercules.VAL"), false},
        {Out("t/yeni/klasor/../../HERCULES.XG0"), Out("t/HERCULES.XG0"), false},
        {Out("table"), Out("table.Csv"), true}, // ".Csv" is added first
        {Out("t/yeni/../HERCULES.DB"), Out("t/yeni/../HERCULES.DB"), true},
    };
    cases.insert(cases.end(), std::begin(spellings), std::end(spellings));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Result r = Run({Out("t/HERCULES.DB"), c.target});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("dorvek-cli: Hedef dosya kaynak tablonun ") +
                             (c.isTable ? "kendisi: " : "bir dosyası: ") + c.said + "\n");
    }
    EXPECT_EQ(ReadFile(Out("t/HERCULES.DB")), table);
    for (const char* name : companions) EXPECT_EQ(ReadFile(Out("t/") + name), std::string("family file ") + name);
    EXPECT_FALSE(fs::exists(Out("t/yeni")));

    // Not the table's: another table's memo, another extension, an index name
    // of the wrong shape.
    for (const char* name : {"OTHER.MB", "HERCULES.TXT", "HERCULES.X2", "HERCULES.XGG", "HERCULES.MB.bak"}) {
        SCOPED_TRACE(name);
        std::ofstream(Out("t/") + name) << "x";
        Result r = Run({Out("t/HERCULES.DB"), Out("t/") + name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(Out("t/") + name).substr(0, 2), "Id");
    }
}

// A header that counts more records than the blocks hold: records were lost,
// and the run fails as with other damage (nothing written, --salvage named).
// One that counts fewer loses nothing: all that is there is written, and the
// converter says what did not add up.
TEST_F(Cli, AHeaderThatCountsOtherRecords) {
    std::string bytes = ReadFile(Fixture("long.db"));
    ASSERT_EQ(bytes[0x06], 3);
    const std::string all =
        Dots("Id········,LONG······\r\n1·········,1·········\r\n2·········,2·········\r\n3·········,··········\r\n");
    bytes[0x06] = 2;
    std::ofstream(Out("counted.db"), std::ios::binary) << bytes;
    Result r = Run({Out("counted.db"), Out("counted.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "dorvek-cli: Uyarı: Table '" + Out("counted.db") +
                         "': the header counts 2 records, but its blocks hold 3\n");
    EXPECT_EQ(ReadFile(Out("counted.csv")), all);

    // A count of 2^31 or more is damage too, as is one just above the blocks'.
    for (const char* count : {"\x05\x00\x00\x00", "\x00\x00\x00\x80", "\xFF\xFF\xFF\xFF"}) {
        const std::string header = count[0] == 5 ? "5" : count[0] ? "4294967295" : "2147483648";
        SCOPED_TRACE(header);
        bytes.replace(0x06, 4, count, 4);
        std::ofstream(Out("counted.db"), std::ios::binary) << bytes;
        for (const std::string& target : {Out("lost.csv"), std::string("-")}) {
            r = Run({Out("counted.db"), target});
            EXPECT_EQ(r.status, 1);
            const std::string shownTarget = target == "-" ? "standart çıktı" : target;
            EXPECT_EQ(r.err, "dorvek-cli: Dönüştürme yarıda kaldı: " + Out("counted.db") + " -> " + shownTarget +
                                 "\n  Table '" + Out("counted.db") + "': the header counts " + header +
                                 " records, but its blocks hold 3\n" +
                                 (target == "-" ? "" : "  Hiçbir şey yazılmadı: dosya oluşturulmadı.\n") +
                                 "  Okunabilen kayıtları yazmak için --salvage ile yeniden çalıştırın.\n");
        }
        // Standard output has had the records by then.
        EXPECT_EQ(r.out, all);
        EXPECT_FALSE(fs::exists(Out("lost.csv")));
        // --salvage writes them and says what the header counted.
        r = Run({"--salvage", Out("counted.db"), Out("lost.csv")});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(ReadFile(Out("lost.csv")), all);
        EXPECT_NE(r.err.find("3 kayıt yazıldı, başlık " + header + " kayıt sayıyor, 0 blok atlandı."),
                  std::string::npos)
            << r.err;
        fs::remove(Out("lost.csv"));
    }
}

TEST_F(Cli, UsageAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, 2},
        {{"only-one.db"}, 2},
        {{"a.db", "b", "c"}, 2},
        {{"--verbose", "a.db", "b"}, 2},
        {{"--out-dir"}, 2},
        {{"--out-dir", "dir"}, 2},
        {{"--out-dir", "d1", "--out-dir", "d2", "a.db"}, 2},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find("Yardım için: dorvek-cli --help"), std::string::npos) << r.err;
    }
    Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Kullanım:"), std::string::npos);
    EXPECT_NE(help.out.find("Örnekler:\n  dorvek-cli /veri/MUSTERI.DB musteri.csv"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST_F(Cli, ProgressBarOnlyOnATerminal) {
    // Not a terminal: nothing but the file.
    Result plain = Run({Fixture("AREACODE.DB"), Out("plain.csv")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");

    // A terminal: the bar reaches 100 % and is wiped afterwards.
    int master = -1;
    std::string target = Out("tty.csv");
    std::string source = Fixture("AREACODE.DB");
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char lc[] = "LC_ALL=C";
        char* envp[] = {lc, nullptr};
        ::execle(kCli.c_str(), kCli.c_str(), source.c_str(), target.c_str(), nullptr, envp);
        ::_exit(127);
    }
    std::string shown;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("100%"), std::string::npos) << shown;
    EXPECT_NE(shown.find(source + " ["), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");
    EXPECT_EQ(ReadFile(target), ReadFile(Out("plain.csv")));
}
