// Two targets of one batch that are one file: found by what they resolve to
// (links, folders by device and inode, names as the file system compares
// them), and the same table given twice told from another table.

#include "FatMount.h"
#include "cli/BatchTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using dorvek::cli::TBatchClaim;
using dorvek::cli::TBatchTargets;
namespace fs = std::filesystem;

namespace {

class BatchTargets : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("dorvek-batch-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // A file as a run leaves it: its folders made.
    std::string Make(const std::string& name) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << name;
        return Path(name);
    }

    fs::path dir_;
};

struct Expected {
    TBatchClaim::TKind kind;
    std::string source, target;
};

void ExpectClaim(const TBatchClaim& claim, const Expected& expected) {
    EXPECT_EQ(claim.Kind, expected.kind);
    EXPECT_EQ(claim.Source, expected.source);
    EXPECT_EQ(claim.Target, expected.target);
}

} // namespace

// The batch of the report: out/sub is a link to out/Sub, so rec/sub's table
// would land on rec/Sub's. A link to the file itself, and the same table
// given again under another spelling, are found too.
TEST_F(BatchTargets, ALinkBetweenFoldersMakesTwoTargetsOneFile) {
    const std::string first = Make("rec/Sub/T.DB"), second = Make("rec/sub/T.DB");
    fs::create_directories(dir_ / "out/Sub");
    fs::create_directory_symlink("Sub", dir_ / "out/sub");
    TBatchTargets batch;
    ExpectClaim(batch.Check(first, Path("out/Sub/T.Csv")), {TBatchClaim::Free, "", ""});
    Make("out/Sub/T.Csv");
    batch.Note(first, Path("out/Sub/T.Csv"), true);
    fs::create_symlink(Path("out/Sub/T.Csv"), dir_ / "out/bag.Csv");

    struct Case {
        std::string source, target;
        Expected expected;
    };
    const Expected other{TBatchClaim::OtherTable, first, Path("out/Sub/T.Csv")};
    const Expected same{TBatchClaim::SameTable, first, Path("out/Sub/T.Csv")};
    const Case cases[] = {
        {second, Path("out/sub/T.Csv"), other},
        {second, Path("out/Sub/../sub/./T.Csv"), other},
        {second, Path("out/bag.Csv"), other},
        {first, Path("out/Sub/T.Csv"), same},
        {Path("rec/./Sub/T.DB"), Path("out/sub/T.Csv"), same},
        // Other files: another name, and on this file system another case.
        {second, Path("out/Sub/U.Csv"), {TBatchClaim::Free, "", ""}},
        {second, Path("out/Sub/t.Csv"), {TBatchClaim::Free, "", ""}},
        {second, Path("out/yok/T.Csv"), {TBatchClaim::Free, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        ExpectClaim(batch.Check(c.source, c.target), c.expected);
    }
}

// A table that failed leaves its target free for another, but the same table
// given again is not tried a second time.
TEST_F(BatchTargets, ATargetThatWasOnlyTried) {
    const std::string a = Make("a/T.DB"), b = Make("b/T.DB");
    TBatchTargets batch;
    batch.Note(a, Path("out/T.Csv"), false);
    ExpectClaim(batch.Check(b, Path("out/T.Csv")), {TBatchClaim::Free, "", ""});
    ExpectClaim(batch.Check(a, Path("out/T.Csv")), {TBatchClaim::SameTable, a, Path("out/T.Csv")});
    // Written later by b, it is b's.
    Make("out/T.Csv");
    batch.Note(b, Path("out/T.Csv"), true);
    ExpectClaim(batch.Check(a, Path("out/T.Csv")), {TBatchClaim::SameTable, a, Path("out/T.Csv")});
    ExpectClaim(batch.Check(Make("c/T.DB"), Path("out/T.Csv")), {TBatchClaim::OtherTable, b, Path("out/T.Csv")});
}

// On a file system that ignores case (a FAT image), Sub and sub are one
// folder and T.Csv and t.csv one file, whatever their inode numbers say.
TEST_F(BatchTargets, AFileSystemThatIgnoresCase) {
    dorvek::test::TFatMount fat(dir_ / "fat.img", dir_ / "fat");
    if (!fat.Mounted()) GTEST_SKIP() << "no FAT file system can be mounted here (needs root, FUSE, fusefat)";
    const std::string first = Make("rec/Sub/T.DB"), second = Make("rec/sub/T.DB");
    TBatchTargets batch;
    ExpectClaim(batch.Check(first, Path("fat/out/Sub/T.Csv")), {TBatchClaim::Free, "", ""});
    Make("fat/out/Sub/T.Csv");
    batch.Note(first, Path("fat/out/Sub/T.Csv"), true);
    const Expected other{TBatchClaim::OtherTable, first, Path("fat/out/Sub/T.Csv")};
    for (const char* target : {"fat/out/sub/T.Csv", "fat/OUT/SUB/t.csv", "fat/out/Sub/t.CSV"}) {
        SCOPED_TRACE(target);
        ExpectClaim(batch.Check(second, Path(target)), other);
    }
    ExpectClaim(batch.Check(second, Path("fat/out/sub/U.Csv")), {TBatchClaim::Free, "", ""});
}
