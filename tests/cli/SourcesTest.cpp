// The tables of dorvek-cli's sources and their file names under --out-dir.

#include "cli/Sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dorvek::cli::ListTables;
using dorvek::cli::TargetInFolder;

TEST(CliSources, EachSourceIsOneTableInTheOrderGiven) {
    const auto tables = ListTables({"b/T.db", "a.DB", "b/T.db"});
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].Path, "b/T.db");
    EXPECT_EQ(tables[1].Path, "a.DB");
    EXPECT_EQ(tables[2].Path, "b/T.db");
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
        EXPECT_EQ(TargetInFolder("out", ListTables({c.path}).front()), c.target) << c.path;
    }
}

TEST(CliSources, OutputFolderWithOrWithoutItsSlash) {
    const auto table = ListTables({"veri/T.DB"}).front();
    EXPECT_EQ(TargetInFolder("out", table), "out/T.Csv");
    EXPECT_EQ(TargetInFolder("out/", table), "out/T.Csv");
    EXPECT_EQ(TargetInFolder("/", table), "/T.Csv");
    EXPECT_EQ(TargetInFolder("out/", table, ".csv"), "out/T.csv");
}
