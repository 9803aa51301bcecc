#include "Dots.h"
#include "FakeTable.h"
#include "TempDir.h"
#include "export/ExportRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace dorvek;
using namespace dorvek::test;

namespace {

struct RecordingGauge : TCustomGauge {
    std::vector<int> positions; // Progress at each redraw
    void PercentChanged(int) override { positions.push_back(Progress()); }
};

struct RecordingCursor : TScreenCursor {
    std::vector<TCursor> set;
    void SetCursor(TCursor c) override { set.push_back(c); }
};

FakeTable ThreeRecords() {
    FakeTable t({{"ID", ftAutoInc}, {"NAME", ftString, 6}});
    t.AddRecord({std::int64_t{1}, std::string("one")});
    t.AddRecord({std::int64_t{2}, std::string("two")});
    t.AddRecord({std::int64_t{3}, std::string("three")});
    return t;
}

const std::string kThreeRecords = Dots("ID········,NAME··\r\n"
                                       "1·········,one···\r\n"
                                       "2·········,two···\r\n"
                                       "3·········,three·\r\n");

struct Exporter {
    RecordingGauge bar;
    RecordingCursor screen;
    TExportFailure failure;
    bool result = false;
    bool operator()(TDataSet& t, const std::string& name) {
        result = ExportTable(t, name, bar, screen, TFormatSettings(), &failure);
        return result;
    }
};

void ExpectRestored(const Exporter& run, const FakeTable& t) {
    ASSERT_FALSE(run.screen.set.empty());
    EXPECT_EQ(run.screen.set.front(), crHourGlass);
    EXPECT_EQ(run.screen.set.back(), crDefault);
    EXPECT_EQ(run.bar.Progress(), 0);
    EXPECT_EQ(t.disableCount, 0);
    EXPECT_FALSE(t.Active());
}

} // namespace

TEST(ExportRun, WritesTheFileAndRestoresEverything) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    Exporter run;
    EXPECT_TRUE(run(t, dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), kThreeRecords);
    ExpectRestored(run, t);
    EXPECT_EQ(run.screen.set.size(), 2u);
    EXPECT_EQ(run.bar.MaxValue(), 3);
    // At 3 of 3 just before it goes back to 0.
    EXPECT_EQ(run.bar.positions, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(run.failure.Step, TExportFailure::None);
}

TEST(ExportRun, EmptyTableGivesTheHeaderAlone) {
    TempDir dir;
    FakeTable t({{"ID", ftAutoInc}, {"NAME", ftString, 6}});
    Exporter run;
    EXPECT_TRUE(run(t, dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), Dots("ID········,NAME··\r\n"));
    EXPECT_EQ(run.bar.MaxValue(), 0);
    ExpectRestored(run, t);
}

TEST(ExportRun, NoExportableFieldGivesEmptyLines) {
    TempDir dir;
    FakeTable t({{"L", ftBoolean}});
    t.AddRecord({std::int64_t{1}});
    t.AddRecord({std::int64_t{0}});
    Exporter run;
    EXPECT_TRUE(run(t, dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "\r\n\r\n\r\n");
}

TEST(ExportRun, CsvIsAppendedOnlyWithoutExtension) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"liste", "liste.Csv"},          {"liste.txt", "liste.txt"},
        {"liste.CSV", "liste.CSV"},      {"/tmp/a.b/liste", "/tmp/a.b/liste.Csv"},
        {"/tmp/a.b/liste.x", "/tmp/a.b/liste.x"}, {"liste.", "liste."},
        {"dir/", "dir/.Csv"},            {".profile", ".profile"},
    };
    for (const Case& c : cases) EXPECT_EQ(TargetFileName(c.in), c.out) << c.in;

    TempDir dir;
    FakeTable t = ThreeRecords();
    Exporter run;
    EXPECT_TRUE(run(t, dir / "liste"));
    EXPECT_EQ(ReadFile(dir / "liste.Csv"), kThreeRecords);
    EXPECT_FALSE(std::filesystem::exists(dir / "liste"));
}

TEST(ExportRun, CreatesMissingDirectoriesAndReplacesAnExistingFile) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    Exporter run;
    EXPECT_TRUE(run(t, dir / "a/b/c/out.csv"));
    EXPECT_EQ(ReadFile(dir / "a/b/c/out.csv"), kThreeRecords);

    WriteFile(dir / "old.csv", std::string(1000, 'x'));
    Exporter again;
    EXPECT_TRUE(again(t, dir / "old.csv"));
    EXPECT_EQ(ReadFile(dir / "old.csv"), kThreeRecords);
}

TEST(ExportRun, SourceThatFailsToOpenTouchesNothing) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    t.failOpen = true;
    WriteFile(dir / "out.csv", "keep");
    Exporter run;
    run.bar.SetMaxValue(50);
    run.bar.SetProgress(7);
    EXPECT_FALSE(run(t, dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "keep");
    EXPECT_FALSE(run(t, dir / "new"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.Csv"));
    EXPECT_TRUE(run.screen.set.empty());
    EXPECT_EQ(run.bar.MaxValue(), 50);
    EXPECT_EQ(run.bar.Progress(), 7);
    EXPECT_EQ(t.disableCount, 0);
    EXPECT_EQ(run.failure.Step, TExportFailure::TableNotOpened);
    EXPECT_EQ(run.failure.Message, "Cannot open table 'fake'");
}

TEST(ExportRun, TargetThatCannotBeCreatedGivesFalseAndRestores) {
    TempDir dir;
    WriteFile(dir / "plain", "a file, not a directory");
    FakeTable t = ThreeRecords();
    Exporter run;
    EXPECT_NO_THROW(run(t, dir / "plain/sub/out.csv"));
    EXPECT_FALSE(run.result);
    ExpectRestored(run, t);
    EXPECT_EQ(run.failure.Step, TExportFailure::FileNotCreated);
    EXPECT_EQ(run.failure.FileName, dir / "plain/sub/out.csv");
    EXPECT_EQ(run.failure.Message, "I/O error 20"); // ENOTDIR

    // The table is closed each time, so the next run opens it again.
    Exporter next;
    EXPECT_TRUE(next(t, dir / "next.csv"));
    EXPECT_EQ(t.opens, 2);
}

TEST(ExportRun, RecordCountRefusedByTheGaugeStillRestores) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    t.recordCountAnswer = -1;
    Exporter run;
    try {
        run(t, dir / "out.csv");
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    ExpectRestored(run, t);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    // A later run is not blocked by a table left open.
    t.recordCountAnswer = -2;
    Exporter next;
    EXPECT_TRUE(next(t, dir / "out.csv"));
}

TEST(ExportRun, EngineErrorOnARecordKeepsTheFlushedLines) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    t.failReadAtRecord = 3;
    Exporter run;
    EXPECT_THROW(run(t, dir / "out.csv"), EDatabaseError);
    EXPECT_EQ(ReadFile(dir / "out.csv"), Dots("ID········,NAME··\r\n"
                                              "1·········,one···\r\n"
                                              "2·········,two···\r\n"));
    ExpectRestored(run, t);

    FakeTable first = ThreeRecords();
    first.failReadAtRecord = 1;
    Exporter early;
    EXPECT_THROW(early(first, dir / "early.csv"), EDatabaseError);
    EXPECT_EQ(ReadFile(dir / "early.csv"), Dots("ID········,NAME··\r\n"));
    ExpectRestored(early, first);
}

TEST(ExportRun, WriteFailureMidRunKeepsTheFlushedLines) {
    TempDir dir;
    // Header and two records fit (3 x 19 bytes), the third record does not.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 19 * 3 + 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FakeTable t = ThreeRecords();
    Exporter run;
    int code = 0;
    std::string message;
    try {
        run(t, dir / "out.csv");
    } catch (const EInOutError& e) {
        code = e.ErrorCode;
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(message, "I/O error " + std::to_string(EFBIG));
    EXPECT_EQ(ReadFile(dir / "out.csv"), kThreeRecords.substr(0, 19 * 3));
    ExpectRestored(run, t);
}
