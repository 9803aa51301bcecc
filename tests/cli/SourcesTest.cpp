// The tables of dorvek-cli's sources, folders among them, and their file names under --out-dir.

#include "cli/Sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using dorvek::cli::ListTables;
using dorvek::cli::TSourceList;
using dorvek::cli::TargetInFolder;

TEST(CliSources, EachSourceIsOneTableInTheOrderGiven) {
    const auto tables = ListTables({"b/T.db", "a.DB", "b/T.db"});
    ASSERT_EQ(tables.Tables.size(), 3u);
    EXPECT_EQ(tables.Tables[0].Path, "b/T.db");
    EXPECT_EQ(tables.Tables[1].Path, "a.DB");
    EXPECT_EQ(tables.Tables[2].Path, "b/T.db");
}

// Where the table is opened from, and the file it gets under the output folder.
TEST(CliSources, FolderNameAndTargetOfATable) {
    struct Case {
        std::string path, directory, name, target;
    };
    const Case cases[] = {
        {"/veri/MUSTERI.DB", "/veri/", "MUSTERI.DB", "out/MUSTERI.Csv"},
        {"MUSTERI.DB", "./", "MUSTERI.DB", "out/MUSTERI.Csv"},
        {"/stok.db", "/", "stok.db", "out/stok.Csv"},
        // Only the last extension goes, and only from the file's own name.
        {"yedek.2019.db", "./", "yedek.2019.db", "out/yedek.2019.Csv"},
        {"v1.0/STOK", "v1.0/", "STOK", "out/STOK.Csv"},
        // A name that is all extension is kept whole; a bare dot at the end goes.
        {"dir/.db", "dir/", ".db", "out/.db.Csv"},
        {"TABLO.", "./", "TABLO.", "out/TABLO.Csv"},
        // A folder has no file name (the converter refuses it before any target is made).
        {"veri/", "veri/", "", "out/.Csv"},
    };
    for (const Case& c : cases) {
        std::string directory, name;
        dorvek::cli::SplitTablePath(c.path, directory, name);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(TargetInFolder("out", ListTables({c.path}).Tables.front()), c.target) << c.path;
    }
}

TEST(CliSources, OutputFolderWithOrWithoutItsSlash) {
    const auto table = ListTables({"veri/T.DB"}).Tables.front();
    EXPECT_EQ(TargetInFolder("out", table), "out/T.Csv");
    EXPECT_EQ(TargetInFolder("out/", table), "out/T.Csv");
    EXPECT_EQ(TargetInFolder("/", table), "/T.Csv");
    EXPECT_EQ(TargetInFolder("out/", table, ".csv"), "out/T.csv");
}

// A target that stands for a folder: ending in "/" (made if missing), or
// naming a folder that exists, also through a link; anything else is a file.
TEST(CliSources, TargetsThatStandForAFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dorvek-folder-target-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "var.d");
    std::ofstream((dir / "dosya").string()) << "x";
    fs::create_directory_symlink(dir / "var.d", dir / "bag");
    fs::create_symlink(dir / "dosya", dir / "dosya-bag");
    struct Case {
        std::string target;
        bool folder;
    };
    const Case cases[] = {
        {(dir / "var.d").string(), true},       {(dir / "var.d/").string(), true},
        {(dir / "bag").string(), true},         {(dir / "yok/").string(), true},
        {(dir / "yok").string(), false},        {(dir / "dosya").string(), false},
        {(dir / "dosya-bag").string(), false},  {(dir / "dosya/").string(), true},
        {"/", true},                            {"-", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dorvek::cli::IsFolderTarget(c.target), c.folder) << c.target;
    fs::remove_all(dir);
}

namespace {

namespace fs = std::filesystem;

// The first bytes of a Paradox table as the desktop's file type knows them:
// file type 2 at 0x04, blocks of 1 KB at 0x05, level 12 at 0x39.
std::string TableHeader() {
    std::string b(0x3A, '\0');
    b[0x04] = 2;
    b[0x05] = 1;
    b[0x39] = 12;
    return b;
}

// A folder of a database: tables in three letter cases, the family files of a
// table (indexes, memo, validity), another file, a folder whose name ends in
// ".db", a link that leads nowhere, sub-folders with a link back up, and .db
// files of other programs (a thumbnail cache, an SQLite database).
class CliSourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("dorvek-sources-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        for (const char* name : {"a.db", "B.DB", "c.Db", "B.PX", "B.MB", "B.VAL", "B.X06", "B.Y06", "liste.csv",
                                 "db", "sub/d.db", "sub/d.px", "sub/deeper/e.DB", "x.db/f.db"}) {
            fs::create_directories((dir_ / name).parent_path());
            const std::string n = name;
            std::ofstream(dir_ / name, std::ios::binary)
                << (n.size() > 3 && (n.substr(n.size() - 3) == ".db" || n.substr(n.size() - 3) == ".DB" ||
                                     n.substr(n.size() - 3) == ".Db")
                        ? TableHeader()
                        : "x");
        }
        std::ofstream(dir_ / "Thumbs.db", std::ios::binary) << std::string(512, '\xFF');
        std::ofstream(dir_ / "sub" / "kayit.db", std::ios::binary) << std::string("SQLite format 3\0", 16)
                                                                   << std::string(84, '\0');
        fs::create_directory_symlink("..", dir_ / "sub" / "loop");
        fs::create_directory_symlink(".", dir_ / "sub" / "deeper" / "self");
        fs::create_symlink("nowhere", dir_ / "broken.db");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_ / "sub", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    // "path|OutName" of each table, relative to the folder.
    std::vector<std::string> Listed(const TSourceList& list) const {
        std::vector<std::string> shown;
        const std::string prefix = dir_.string() + "/";
        for (const auto& t : list.Tables)
            shown.push_back((t.Path.rfind(prefix, 0) == 0 ? t.Path.substr(prefix.size()) : t.Path) + "|" + t.OutName);
        return shown;
    }

    fs::path dir_;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(CliSourceFolder, AFolderStandsForItsTablesInByteOrder) {
    // Upper case before lower case; the broken link is a table that will fail to open.
    const Names own = {"B.DB|B", "a.db|a", "broken.db|broken", "c.Db|c"};
    for (const std::string& source : {dir_.string(), dir_.string() + "/"}) {
        const TSourceList list = ListTables({source});
        EXPECT_EQ(Listed(list), own) << source;
        EXPECT_EQ(list.PassedOver, Names{(dir_ / "Thumbs.db").string()});
        EXPECT_TRUE(list.Unread.empty());
        EXPECT_TRUE(list.Empty.empty());
        EXPECT_TRUE(list.HasFolder);
    }
    // Sources keep their order; a table given by name is taken as it is, whatever its name.
    const TSourceList mixed = ListTables({"t.txt", dir_.string(), "u.db"});
    Names expected = {"t.txt|t"};
    expected.insert(expected.end(), own.begin(), own.end());
    expected.push_back("u.db|u");
    EXPECT_EQ(Listed(mixed), expected);
    EXPECT_FALSE(ListTables({"t.db", "u.db"}).HasFolder);
}

TEST_F(CliSourceFolder, RecursiveListsSubFoldersAfterTheTablesAndOnlyOnce) {
    // sub/loop leads back to the top folder and sub/deeper/self to itself:
    // links to folders are not followed.
    const TSourceList list = ListTables({dir_.string()}, true);
    EXPECT_EQ(Listed(list), (Names{"B.DB|B", "a.db|a", "broken.db|broken", "c.Db|c", "sub/d.db|sub/d",
                                   "sub/deeper/e.DB|sub/deeper/e", "x.db/f.db|x.db/f"}));
    EXPECT_EQ(list.PassedOver, (Names{(dir_ / "Thumbs.db").string(), (dir_ / "sub/kayit.db").string()}));
    EXPECT_TRUE(list.Unread.empty());
    // Started below, the link up is not followed either.
    const TSourceList below = ListTables({(dir_ / "sub").string()}, true);
    EXPECT_EQ(Listed(below), (Names{"sub/d.db|d", "sub/deeper/e.DB|deeper/e"}));
}

// As find walks a tree: a link to a folder, inside the tree or out of it, is
// not walked; a table that is a link is a table. A source folder given as a
// link is read.
TEST_F(CliSourceFolder, RecursiveFollowsNoLinkToAFolder) {
    fs::create_directories(dir_ / "outside/deep");
    std::ofstream(dir_ / "outside/deep/o.db", std::ios::binary) << TableHeader();
    fs::create_directories(dir_ / "tree/real");
    std::ofstream(dir_ / "tree/real/r.db", std::ios::binary) << TableHeader();
    fs::create_directory_symlink(dir_ / "outside", dir_ / "tree/away");
    fs::create_directory_symlink("real", dir_ / "tree/again");
    fs::create_directory_symlink("/usr/share", dir_ / "tree/share");
    fs::create_symlink("real/r.db", dir_ / "tree/link.db");
    fs::create_symlink(dir_ / "outside/deep/o.db", dir_ / "tree/real/far.db");
    fs::create_directory_symlink(dir_ / "tree", dir_ / "tree-link");
    for (const std::string& source : {(dir_ / "tree").string(), (dir_ / "tree-link").string()}) {
        SCOPED_TRACE(source);
        const TSourceList list = ListTables({source}, true);
        Names shown;
        for (const auto& t : list.Tables) shown.push_back(t.Path.substr(source.size() + 1) + "|" + t.OutName);
        EXPECT_EQ(shown, (Names{"link.db|link", "real/far.db|real/far", "real/r.db|real/r"}));
        EXPECT_TRUE(list.Unread.empty());
    }
}

// A folder that cannot be read is named with the system's reason; the rest is
// listed. Root reads every folder, so the listing runs as nobody then.
TEST_F(CliSourceFolder, AFolderThatCannotBeReadIsReported) {
    fs::permissions(dir_ / "sub", fs::perms::owner_all);
    fs::permissions(dir_ / "sub", fs::perms::none);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        const TSourceList list = ListTables({dir_.string()}, true);
        const std::string sub = (dir_ / "sub").string();
        const bool reported = list.Unread.size() == 1 && list.Unread[0].Path == sub &&
                              list.Unread[0].Reason == std::strerror(EACCES) && list.Empty.empty();
        ::_exit(reported && list.Tables.size() == 5 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A .db file is a table by its first bytes; a source folder without one is
// said to be empty, one of whose sub-folders could not be read is not.
TEST_F(CliSourceFolder, FoldersWithoutATable) {
    fs::create_directories(dir_ / "none" / "inner");
    std::ofstream(dir_ / "none" / "Thumbs.db") << "x";
    std::ofstream(dir_ / "none" / "inner" / "t.db", std::ios::binary) << TableHeader();
    fs::create_directories(dir_ / "empty");
    const std::string none = (dir_ / "none").string(), empty = (dir_ / "empty").string();

    TSourceList list = ListTables({none, empty, (dir_ / "a.db").string()});
    EXPECT_EQ(list.Empty, (Names{none, empty}));
    EXPECT_EQ(list.PassedOver, Names{none + "/Thumbs.db"});
    EXPECT_EQ(Listed(list), Names{"a.db|a"});
    list = ListTables({none, empty}, true);
    EXPECT_EQ(list.Empty, Names{empty});
    EXPECT_EQ(Listed(list), Names{"none/inner/t.db|inner/t"});
}

// The first bytes of a table, by the rules of the desktop's file type.
TEST(CliSources, ADbFileIsATableByItsFirstBytes) {
    const fs::path dir = fs::temp_directory_path() / ("dorvek-look-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        int type, block, level;
        std::size_t size;
        bool table;
    };
    const Case cases[] = {
        {"keyed.db", 0, 2, 12, 64, true},       {"unkeyed.db", 2, 1, 3, 58, true},
        {"block32.db", 2, 32, 11, 64, true},    {"index.db", 1, 2, 11, 64, false},
        {"secondary.db", 3, 2, 11, 64, false},  {"block0.db", 2, 0, 11, 64, false},
        {"block33.db", 2, 33, 11, 64, false},   {"level2.db", 2, 2, 2, 64, false},
        {"level13.db", 2, 2, 13, 64, false},    {"short.db", 2, 2, 11, 57, false},
        {"empty.db", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::string b(c.size, '\0');
        if (c.size > 5) b[4] = static_cast<char>(c.type), b[5] = static_cast<char>(c.block);
        if (c.size > 0x39) b[0x39] = static_cast<char>(c.level);
        std::ofstream(dir / c.name, std::ios::binary) << b;
    }
    const TSourceList list = ListTables({dir.string()});
    Names tables, passed;
    for (const auto& t : list.Tables) tables.push_back(fs::path(t.Path).filename().string());
    for (const auto& p : list.PassedOver) passed.push_back(fs::path(p).filename().string());
    Names wantTables, wantPassed;
    for (const Case& c : cases) (c.table ? wantTables : wantPassed).push_back(c.name);
    std::sort(wantTables.begin(), wantTables.end());
    std::sort(wantPassed.begin(), wantPassed.end());
    EXPECT_EQ(tables, wantTables);
    EXPECT_EQ(passed, wantPassed);
    fs::remove_all(dir);
}
