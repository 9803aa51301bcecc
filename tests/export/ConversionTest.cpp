// The conversion of one table: what the sink is asked in which order, and
// what each way of ending leaves in the result.

#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "export/Conversion.h"
#include "export/OutputFormats.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dorvek;
using dorvek::test::Level;
using dorvek::test::ParadoxWriter;

namespace {

namespace fs = std::filesystem;

// Says what it is asked; fails where it is told to.
class RecordingSink final : public TRecordSink {
public:
    std::vector<std::string> calls;
    std::string failAt; // the call that raises
    int failingRecord = 0;

    void BeginRun() override { Call("BeginRun"); }
    void BeginTable(const TSinkTable& table) override { Call("BeginTable " + table.Name); }
    void Record() override {
        ++records_;
        Call("Record", records_ == failingRecord);
    }
    void EndTable(TTableNotes& notes) override {
        Call("EndTable");
        notes.Warnings.push_back("noted");
    }
    void EndRun() override { Call("EndRun"); }
    void Abort() noexcept override { calls.push_back("Abort"); }
    std::string PendingFile() const override { return "pending"; }

private:
    void Call(const std::string& what, bool fail = false) {
        calls.push_back(what);
        if (fail || what == failAt) throw EInOutError("I/O error 28", 28);
    }
    int records_ = 0;
};

// Asked to stop after a number of checks.
class CountingGuard final : public TRunGuard {
public:
    explicit CountingGuard(int checksBeforeStop) : left_(checksBeforeStop) {}
    std::vector<std::string> calls;
    void Check() const override {
        if (left_-- <= 0) {
            caught_ = 2;
            throw EAbort();
        }
    }
    int Caught() const override { return caught_; }
    void Hold() override { calls.push_back("Hold"); }
    void Release() override { calls.push_back("Release"); }
    void Protect(const std::string& file) override { calls.push_back("Protect " + file); }

private:
    mutable int left_;
    mutable int caught_ = 0;
};

class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("conversion-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A table of three records, protected by password when one is given.
    std::string Table(const std::string& name, const std::string& password = {}) {
        const std::string path = (dir / name).string();
        ParadoxWriter w(path, Level::V7);
        if (!password.empty()) w.SetPassword(password);
        w.AddField('I', "Id");
        for (int i = 1; i <= 3; ++i) w.AddRecord({i});
        w.Finish();
        return path;
    }

    TConversion For(const std::string& table, RecordingSink& sink) {
        TConversion c;
        c.Source = table;
        c.Directory = dir.string() + "/";
        c.TableName = fs::path(table).filename().string();
        c.Target = (dir / "out.csv").string();
        c.Sink = &sink;
        c.Gauge = &gauge;
        return c;
    }

    fs::path dir;
    TCustomGauge gauge;
};

} // namespace

TEST_F(Conversion, ARunAsksTheSinkInOrderAndLeavesEverythingAsItWas) {
    RecordingSink sink;
    const TConversionResult r = ConvertTableFile(For(Table("T.DB"), sink), {});
    EXPECT_EQ(r.Stage, TConversionResult::Done);
    const std::vector<std::string> expected = {"BeginRun", "BeginTable T", "Record", "Record", "Record",
                                               "EndTable", "EndRun"};
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(r.Notes.Records, 3u);
    EXPECT_EQ(r.Notes.Warnings, std::vector<std::string>{"noted"});
    EXPECT_EQ(gauge.MaxValue(), 3);
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(r.Salvage.RecordsRead, 3u);
}

TEST_F(Conversion, ATableInARunOfTheCallersOwn) {
    RecordingSink sink;
    TConversion c = For(Table("T.DB"), sink);
    c.OwnsRun = false;
    c.OutputName = "Müşteri";
    sink.failingRecord = 2;
    TConversionResult r = ConvertTableFile(c, {});
    EXPECT_EQ(r.Stage, TConversionResult::Failed);
    const std::vector<std::string> expected = {"BeginTable Müşteri", "Record", "Record"};
    EXPECT_EQ(sink.calls, expected) << "the run, and its abort, are the caller's";
}

TEST_F(Conversion, EachWayOfEnding) {
    const std::string table = Table("T.DB");
    {
        // The target is the table itself: nothing is opened or made.
        RecordingSink sink;
        TConversion c = For(table, sink);
        c.Target = table;
        const TConversionResult r = ConvertTableFile(c, {});
        EXPECT_EQ(r.Stage, TConversionResult::Refused);
        EXPECT_EQ(r.Quiet.Step, TExportFailure::TargetIsTable);
        EXPECT_EQ(r.Text.Headline, "Hedef dosya kaynak tablonun kendisi: " + table);
        EXPECT_TRUE(sink.calls.empty());
    }
    {
        RecordingSink sink;
        TConversion c = For((dir / "YOK.DB").string(), sink);
        const TConversionResult r = ConvertTableFile(c, {});
        EXPECT_EQ(r.Stage, TConversionResult::NotOpened);
        EXPECT_EQ(r.Text.Headline, "Paradox dosyası açılamadı: " + (dir / "YOK.DB").string());
        EXPECT_FALSE(r.Text.Detail.empty());
        EXPECT_TRUE(sink.calls.empty());
    }
    {
        RecordingSink sink;
        sink.failAt = "BeginRun";
        const TConversionResult r = ConvertTableFile(For(table, sink), {});
        EXPECT_EQ(r.Stage, TConversionResult::NotCreated);
        EXPECT_EQ(r.SystemError, 28);
        EXPECT_EQ(r.Text.Headline, "Yeni dosya oluşturulamadı: " + (dir / "out.csv").string());
        EXPECT_EQ(r.Text.Detail, "I/O error 28");
        const std::vector<std::string> expected = {"BeginRun", "Abort"};
        EXPECT_EQ(sink.calls, expected);
    }
    {
        RecordingSink sink;
        sink.failingRecord = 2;
        const TConversionResult r = ConvertTableFile(For(table, sink), {});
        EXPECT_EQ(r.Stage, TConversionResult::Failed);
        EXPECT_EQ(r.SystemError, 28);
        EXPECT_EQ(r.Text.Headline, "Dönüştürme yarıda kaldı: " + table + " -> " + (dir / "out.csv").string());
        const std::vector<std::string> expected = {"BeginRun", "BeginTable T", "Record", "Record", "Abort"};
        EXPECT_EQ(sink.calls, expected);
        EXPECT_EQ(gauge.Progress(), 0);
    }
}

// The guard stops the run between records; the sink's pending file is
// protected while it exists, made and let go while the guard holds.
TEST_F(Conversion, AGuardStopsBetweenRecords) {
    const std::string table = Table("T.DB");
    {
        RecordingSink sink;
        CountingGuard guard(2);
        TConversion c = For(table, sink);
        c.Guard = &guard;
        const TConversionResult r = ConvertTableFile(c, {});
        EXPECT_EQ(r.Stage, TConversionResult::Stopped);
        EXPECT_EQ(r.Signal, 2);
        const std::vector<std::string> calls = {"BeginRun", "BeginTable T", "Record", "Record", "Abort"};
        EXPECT_EQ(sink.calls, calls);
        const std::vector<std::string> guarded = {"Hold", "Protect pending", "Release", "Protect "};
        EXPECT_EQ(guard.calls, guarded);
    }
    {
        RecordingSink sink;
        CountingGuard guard(10);
        TConversion c = For(table, sink);
        c.Guard = &guard;
        EXPECT_EQ(ConvertTableFile(c, {}).Stage, TConversionResult::Done);
        const std::vector<std::string> guarded = {"Hold", "Protect pending", "Release", "Hold", "Protect ", "Release"};
        EXPECT_EQ(guard.calls, guarded);
    }
}

// Parts of one table on several workers give the sink what one walk gives.
TEST_F(Conversion, WorkersGiveWhatOneWalkGives) {
    const std::string table = (dir / "W.DB").string();
    {
        ParadoxWriter w(table, Level::V7, 1);
        w.AddField('I', "Id");
        w.AddField('A', 30, "Ad");
        w.SetRecordsPerBlock(3);
        for (int i = 1; i <= 5000; ++i) w.AddRecord({i, "kayit " + std::to_string(i)});
        w.Finish();
    }
    auto run = [&](unsigned jobs) {
        const TOutputFormat& csv = *FindOutputFormat("csv");
        TFormatOptions options;
        const TFormatSettings settings;
        const std::string target = (dir / ("out-" + std::to_string(jobs))).string();
        const std::unique_ptr<TRecordSink> sink = csv.MakeSink({options, settings, target, TFlush::Blocks});
        TConversion c;
        c.Source = table;
        c.Directory = dir.string() + "/";
        c.TableName = "W.DB";
        c.Target = target;
        c.Sink = sink.get();
        c.Jobs = jobs;
        TOpenOptions open;
        csv.PrepareOpen(options, open);
        const TConversionResult r = ConvertTableFile(c, open);
        EXPECT_EQ(r.Stage, TConversionResult::Done);
        EXPECT_EQ(r.Notes.Records, 5000u);
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string one = run(1);
    ASSERT_EQ(one.substr(0, 27), "Id,Ad\r\n1,kayit 1\r\n2,kayit 2");
    for (unsigned jobs : {2u, 5u, 16u}) EXPECT_EQ(run(jobs), one) << jobs << " workers";
}

// Passwords come with the request alone: the engine's session is not asked.
TEST_F(Conversion, PasswordsTravelInTheOpenOptions) {
    const std::string table = Table("P.DB", "gizli");
    ASSERT_EQ(EngineInitialise(kEngineInterfaceVersion, nullptr) & 0xFFFF, 0);
    ASSERT_EQ(EngineAddPassword("gizli") & 0xFFFF, 0);
    {
        RecordingSink sink;
        const TConversionResult r = ConvertTableFile(For(table, sink), {});
        EXPECT_EQ(r.Stage, TConversionResult::NotOpened);
        EXPECT_NE(r.Text.Detail.find("password required"), std::string::npos) << r.Text.Detail;
    }
    EngineExit();
    {
        RecordingSink sink;
        TOpenOptions open;
        open.Passwords = std::vector<std::string>{"yanlis", "gizli"};
        EXPECT_EQ(ConvertTableFile(For(table, sink), open).Stage, TConversionResult::Done);
        EXPECT_EQ(open.Passwords->size(), 2u) << "the caller's list is its own";
    }
    {
        RecordingSink sink;
        TOpenOptions open;
        int asked = 0;
        open.PasswordPrompt = [&asked](const std::string&) {
            ++asked;
            return std::optional<std::string>("gizli");
        };
        EXPECT_EQ(ConvertTableFile(For(table, sink), open).Stage, TConversionResult::Done);
        EXPECT_EQ(asked, 1);
    }
}
