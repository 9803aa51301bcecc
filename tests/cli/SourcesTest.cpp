// The tables of dorvek-cli's sources and their file names under --out-dir.

#include "cli/Sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dorvek::cli::TSourceTable;

TEST(CliSources, EachSourceIsOneTableInTheOrderGiven) {
    const auto tables = dorvek::cli::ListTables({"b/T.db", "a.DB", "b/T.db"});
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].Path, "b/T.db");
    EXPECT_EQ(tables[1].Path, "a.DB");
    EXPECT_EQ(tables[2].Path, "b/T.db");
    EXPECT_EQ(tables[0].OutName, "T");
    EXPECT_EQ(tables[1].OutName, "a");
}

TEST(CliSources, TargetUnderTheOutputFolder) {
    struct Case {
        std::string outDir, source, target;
    };
    const Case cases[] = {
        {"out", "/veri/MUSTERI.DB", "out/MUSTERI.Csv"},
        {"out/", "MUSTERI.DB", "out/MUSTERI.Csv"},
        {"/", "stok.db", "/stok.Csv"},
        // Only the last extension goes, and only from the file's own name.
        {"out", "yedek.2019.db", "out/yedek.2019.Csv"},
        {"out", "v1.0/STOK", "out/STOK.Csv"},
        // A name that is all extension is kept whole.
        {"out", "dir/.db", "out/.db.Csv"},
        {"out", "TABLO.", "out/TABLO.Csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dorvek::cli::TargetInFolder(c.outDir, dorvek::cli::ListTables({c.source}).front()), c.target)
            << c.outDir << " " << c.source;
}

TEST(CliSources, SplitIntoFolderAndFileName) {
    struct Case {
        std::string path, directory, name;
    };
    const Case cases[] = {
        {"/veri/MUSTERI.DB", "/veri/", "MUSTERI.DB"},
        {"MUSTERI.DB", "./", "MUSTERI.DB"},
        {"/MUSTERI.DB", "/", "MUSTERI.DB"},
        {"veri/", "veri/", ""},
    };
    for (const Case& c : cases) {
        std::string directory, name;
        dorvek::cli::SplitTablePath(c.path, directory, name);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}
