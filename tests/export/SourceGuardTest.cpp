#include "export/SourceGuard.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace dorvek;
namespace fs = std::filesystem;

TEST(SourceGuard, TheTablesOtherFilesByName) {
    // Letter case is ignored in the stem and in the extension. Beside fixed extensions such as MB,
    // PX, TV and FAM, an X or Y with exactly two hex digits counts, and so does XG or YG with one
    // hex digit. So X02, xff, Y0A and ygf belong, while X2, X002, XG, XGG, X0G and Z01 in the next
    // list don't.
    for (const char* name : {"HERCULES.MB", "hercules.mb", "Hercules.Val", "HERCULES.PX", "HERCULES.TV",
                             "HERCULES.FAM", "HERCULES.X02", "HERCULES.Y02", "HERCULES.xff", "HERCULES.Y0A",
                             "HERCULES.XG0", "HERCULES.ygf"})
        EXPECT_TRUE(IsTableFileName("HERCULES.DB", name)) << name;
    // The table itself is not one of its other files.
    for (const char* name : {"HERCULES.DB", "OTHER.MB", "HERCULE.MB", "HERCULES.MBX", "HERCULES.X2", "HERCULES.X002",
                             "HERCULES.XG", "HERCULES.XGG", "HERCULES.Z01", "HERCULES.X0G", "HERCULES.CSV", "HERCULES",
                             "HERCULESMB", "HERCULES.", ".MB"})
        EXPECT_FALSE(IsTableFileName("HERCULES.DB", name)) << name;
    // The table's name in another case, without extension, with two dots.
    EXPECT_TRUE(IsTableFileName("hercules.db", "HERCULES.PX"));
    // A name without a dot is all stem.
    EXPECT_TRUE(IsTableFileName("T", "T.MB"));
    // Only the last dot starts the extension: the stem is a.b, which A.B.px shares and A.px
    // doesn't.
    EXPECT_TRUE(IsTableFileName("a.b.DB", "A.B.px"));
    EXPECT_FALSE(IsTableFileName("a.b.DB", "A.px"));
}

namespace {

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the caller goes on.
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
    fs::create_directory_symlink(dir / "t", dir / "bag");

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
        // Named as one of the table's files beside it, existing or not: the
        // table would take a new one for its own (in another case too).
        {folder + "HERCULES.MB", TExportFailure::TargetIsTableFile, folder + "HERCULES.MB"},
        {folder + "hercules.val", TExportFailure::TargetIsTableFile, folder + "hercules.val"},
        {folder + "Hercules.Y1F", TExportFailure::TargetIsTableFile, folder + "Hercules.Y1F"},
        {dir / "t/yeni/../hercules.px", TExportFailure::TargetIsTableFile, dir / "t/yeni/../hercules.px"},
        {dir / "bag/hercules.tv", TExportFailure::TargetIsTableFile, dir / "bag/hercules.tv"},
        // Free: new names, another table's file, a file of another kind.
        {dir / "hercules.mb", TExportFailure::None, ""},
        {folder + "HERCULES.X0G", TExportFailure::None, ""},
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
    EXPECT_FALSE(fs::exists(folder + "hercules.val"));
}

// A target that holds a Paradox table (by its first bytes, as the desktop
// tells one) is refused; any other file, a short one, a device are not.
TEST(SourceGuard, ATargetThatHoldsAParadoxTable) {
    test::TempDir dir;
    // The first 0x3A bytes of a header: file type at 0x04, block size in KiB
    // at 0x05, the level at 0x39.
    const auto header = [](unsigned char type, unsigned char blockKib, unsigned char level) {
        std::string h(0x3A, '\0');
        h[0x04] = static_cast<char>(type);
        h[0x05] = static_cast<char>(blockKib);
        h[0x39] = static_cast<char>(level);
        return h + "rest of the table";
    };
    struct Case {
        std::string name, content;
        bool table;
    };
    const Case cases[] = {
        {"keyed.db", header(0, 2, 12), true},     {"unkeyed.csv", header(2, 4, 3), true},
        {"big.txt", header(2, 32, 9), true},      {"one.x", header(0, 1, 4), true},
        {"index.px", header(1, 2, 12), false},    {"type3", header(3, 2, 12), false},
        {"noblock", header(0, 0, 12), false},     {"wideblock", header(0, 33, 12), false},
        {"level2", header(0, 2, 2), false},       {"level13", header(0, 2, 13), false},
        {"short", header(0, 2, 12).substr(0, 0x39), false},
        {"text.csv", "Ad,No\r\nbir,1\r\n" + std::string(64, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir / c.name, c.content);
        EXPECT_EQ(HoldsParadoxTable(dir / c.name), c.table);
        const TExportFailure failure = CheckTargetIsNoTable(dir / c.name);
        EXPECT_EQ(failure.Step, c.table ? TExportFailure::TargetIsOtherTable : TExportFailure::None);
        EXPECT_EQ(failure.FileName, c.table ? dir / c.name : "");
    }
    fs::create_symlink(dir / "keyed.db", dir / "link.csv");
    EXPECT_TRUE(HoldsParadoxTable(dir / "link.csv"));
    EXPECT_FALSE(HoldsParadoxTable(dir / "missing.csv"));
    EXPECT_FALSE(HoldsParadoxTable("/dev/zero"));
    EXPECT_TRUE(HoldsParadoxTable(std::string(DORVEK_FIXTURES) + "/CUSTOMER.DB"));
    EXPECT_FALSE(HoldsParadoxTable(std::string(DORVEK_FIXTURES) + "/CUSTOMER.PX")) << "an index";
}

// A table named relative to the working folder, with or without "./".
TEST(SourceGuard, ATableInTheWorkingFolder) {
    test::TempDir dir;
    Write(dir / "T.DB", "table");
    Write(dir / "T.PX", "index");
    // The working folder belongs to the whole process, so it is put back at the end; otherwise
    // later tests would start in a folder TempDir has removed. The checks in between are EXPECT,
    // which lets the test run on to that line.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const char* folder : {"", "./"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", "T.DB").Step, TExportFailure::TargetIsTable);
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", dir / "T.DB").Step, TExportFailure::TargetIsTable);
        const TExportFailure index = CheckTargetIsNotSource(folder, "T.DB", "./T.PX");
        EXPECT_EQ(index.Step, TExportFailure::TargetIsTableFile);
        // The name is built from the folder as given, not from the target: T.PX for an empty
        // folder, although the target was ./T.PX.
        EXPECT_EQ(index.FileName, std::string(folder) + "T.PX");
        EXPECT_EQ(CheckTargetIsNotSource(folder, "T.DB", "T.csv").Step, TExportFailure::None);
    }
    fs::current_path(before);
}
