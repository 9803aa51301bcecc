#include "export/SourceGuard.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace dorvek;
namespace fs = std::filesystem;

TEST(SourceGuard, TheTablesOtherFilesByName) {
    struct Case {
        const char* table;
        const char* file;
        bool tables;
    };
    const Case cases[] = {
        {"HERCULES.DB", "HERCULES.MB", true},   {"HERCULES.DB", "hercules.mb", true},
        {"hercules.db", "HERCULES.PX", true},   {"HERCULES.DB", "Hercules.Val", true},
        {"HERCULES.DB", "HERCULES.TV", true},   {"HERCULES.DB", "HERCULES.FAM", true},
        {"HERCULES.DB", "HERCULES.X02", true},  {"HERCULES.DB", "HERCULES.Y02", true},
        {"HERCULES.DB", "HERCULES.xff", true},  {"HERCULES.DB", "HERCULES.Y0A", true},
        {"HERCULES.DB", "HERCULES.XG0", true},  {"HERCULES.DB", "HERCULES.ygf", true},
        {"T", "T.MB", true},                    {"a.b.DB", "A.B.px", true},
        // The table itself is not one of its other files.
        {"HERCULES.DB", "HERCULES.DB", false},
        {"HERCULES.DB", "OTHER.MB", false},     {"HERCULES.DB", "HERCULE.MB", false},
        {"HERCULES.DB", "HERCULES.MBX", false}, {"HERCULES.DB", "HERCULES.X2", false},
        {"HERCULES.DB", "HERCULES.X002", false}, {"HERCULES.DB", "HERCULES.XG", false},
        {"HERCULES.DB", "HERCULES.XGG", false}, {"HERCULES.DB", "HERCULES.Z01", false},
        {"HERCULES.DB", "HERCULES.X0G", false}, {"HERCULES.DB", "HERCULES.CSV", false},
        {"HERCULES.DB", "HERCULES", false},     {"HERCULES.DB", "HERCULESMB", false},
        {"HERCULES.DB", "HERCULES.", false},    {"HERCULES.DB", ".MB", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTableFileName(c.table, c.file), c.tables) << c.table << " " << c.file;
}

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

} // namespace

// Every spelling of the table or of one of its files is caught; nothing is
// created while looking.
TEST(SourceGuard, RefusesTheTableAndItsFilesInEverySpelling) {
    test::TempDir dir;
    fs::create_directories(dir / "t");
    const std::string folder = dir / "t/";
    Write(folder + "HERCULES.DB", "table");
    Write(folder + "hercules.mb", "memo");
    Write(folder + "HERCULES.X0a", "index");
    Write(folder + "OTHER.MB", "another table's memo");
    Write(folder + "HERCULES.TXT", "text");
    fs::create_symlink(folder + "hercules.mb", dir / "memo.csv");
    fs::create_hard_link(folder + "HERCULES.X0a", dir / "hard.csv");
    fs::create_symlink(folder + "HERCULES.DB", dir / "table.Csv");

    struct Case {
        std::string target;
        TExportFailure::TStep step;
        std::string fileName;
    };
    const Case cases[] = {
        {folder + "HERCULES.DB", TExportFailure::TargetIsTable, folder + "HERCULES.DB"},
        {dir / "t/./HERCULES.DB", TExportFailure::TargetIsTable, dir / "t/./HERCULES.DB"},
        {dir / "table.Csv", TExportFailure::TargetIsTable, dir / "table.Csv"},
        // ".Csv" comes first: "table" is written as table.Csv, the link.
        {dir / "table", TExportFailure::TargetIsTable, dir / "table.Csv"},
        // Through folders the run would make first.
        {dir / "t/yeni/klasor/../../HERCULES.DB", TExportFailure::TargetIsTable,
         dir / "t/yeni/klasor/../../HERCULES.DB"},
        {folder + "hercules.mb", TExportFailure::TargetIsTableFile, folder + "hercules.mb"},
        {dir / "memo.csv", TExportFailure::TargetIsTableFile, folder + "hercules.mb"},
        {dir / "hard.csv", TExportFailure::TargetIsTableFile, folder + "HERCULES.X0a"},
        {dir / "t/yeni/../HERCULES.X0a", TExportFailure::TargetIsTableFile, folder + "HERCULES.X0a"},
        // Free: new names, another table's file, a file of another kind.
        {folder + "HERCULES.MB", TExportFailure::None, ""}, // the memo is spelled hercules.mb here
        {folder + "liste.csv", TExportFailure::None, ""},
        {dir / "yok/HERCULES.DB", TExportFailure::None, ""},
        {folder + "OTHER.MB", TExportFailure::None, ""},
        {folder + "HERCULES.TXT", TExportFailure::None, ""},
        {folder + "HERCULES", TExportFailure::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const TExportFailure failure = CheckTargetIsNotSource(folder, "HERCULES.DB", c.target);
        EXPECT_EQ(failure.Step, c.step);
        EXPECT_EQ(failure.FileName, c.fileName);
        EXPECT_EQ(failure.Message, "");
    }
    EXPECT_FALSE(fs::exists(dir / "t/yeni"));
    EXPECT_FALSE(fs::exists(dir / "yok"));
    EXPECT_FALSE(fs::exists(folder + "HERCULES.Csv"));
    EXPECT_FALSE(fs::exists(folder + "HERCULES.MB"));
}

// A table named relative to the working folder, with or without "./".
TEST(SourceGuard, ATableInTheWorkingFolder) {
    test::TempDir dir;
    Write(dir / "T.DB", "table");
    Write(dir / "T.PX", "index");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const char* folder : {"", "./"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", "T.DB").Step, TExportFailure::TargetIsTable);
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", dir / "T.DB").Step, TExportFailure::TargetIsTable);
        const TExportFailure index = CheckTargetIsNotSource(folder, "T.DB", "./T.PX");
        EXPECT_EQ(index.Step, TExportFailure::TargetIsTableFile);
        EXPECT_EQ(index.FileName, std::string(folder) + "T.PX");
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", "T.csv").Step, TExportFailure::None);
    }
    fs::current_path(before);
}
