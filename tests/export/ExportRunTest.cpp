/*
 * Runs whole exports of an in-memory table into a temporary directory and checks the bytes of the
 * file, the state in which table, cursor and gauge are left, and the failure that is reported.
 * Exporter ties the recording gauge and cursor to one run, and ExpectRestored examines them
 * afterwards, also when the run ended in an exception. The WriteTable tests work one level lower:
 * they open and position the table themselves, attach a writer to a packet socket and look at how
 * the output is split into writes. MarkLayout replaces the padded layout where the calls made on a
 * layout matter.
 */
#include "Dots.h"
#include "FakeTable.h"
#include "Packets.h"
#include "TempDir.h"
#include "export/ExportRun.h"
#include "export/PaddedLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dorvek;
using namespace dorvek::test;

namespace {

struct RecordingGauge : TCustomGauge {
    std::vector<int> positions; // Progress at each redraw
    // Called only when the whole percentage changes, so a move that keeps the percentage leaves no
    // entry.
    void PercentChanged(int) override { positions.push_back(Progress()); }
};

struct RecordingCursor : TScreenCursor {
    std::vector<TCursor> set;
    void SetCursor(TCursor c) override { set.push_back(c); }
};

// ID is written 10 bytes wide and NAME 6, so with the comma and CR LF each line of this table has
// 19 bytes. The write-failure test computes its size limit from that.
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

// The result is also kept in a member, so a call inside a macro that drops its value can still be
// checked. It stays false when ExportTable throws on the first call.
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

// Fits only runs that got past opening the table, because it expects the hourglass to have been
// set first and the default cursor last. A disableCount of 0 means that every DisableControls had
// its EnableControls. The ASSERT returns from this helper alone; it guards front() and back(),
// which are undefined on an empty vector.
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
    // The gauge takes the record number after each move. The first Next gives 2 (66 %), the second
    // 3 (100 %), the third stays on record 3 and so redraws nothing, and the final reset gives 0.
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
    // Minimum and maximum are both 0 here, an empty range that the gauge accepts.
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
    // One line end for the header and one for each of the two records: lines are written even when
    // no column yields a cell.
    EXPECT_EQ(ReadFile(dir / "out.csv"), "\r\n\r\n\r\n");
}

TEST(ExportRun, CsvIsAppendedOnlyWithoutExtension) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only a dot in the last path component counts as an extension, so the one in "a.b/" does not.
    // A trailing dot and a leading dot both count, which leaves "liste." and ".profile" as they
    // are, while "dir/" has an empty last component and gets the suffix.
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
    // The suffixed file is the only one made; the name as given must not appear beside it.
    EXPECT_FALSE(std::filesystem::exists(dir / "liste"));
}

TEST(ExportRun, CreatesMissingDirectoriesAndReplacesAnExistingFile) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    Exporter run;
    EXPECT_TRUE(run(t, dir / "a/b/c/out.csv"));
    EXPECT_EQ(ReadFile(dir / "a/b/c/out.csv"), kThreeRecords);

    // 1000 old bytes against 76 new ones (4 x 19): if the file were overwritten without being cut,
    // the rest of the x's would show up in the comparison.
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
    // Values that differ from what a run leaves behind, so an untouched gauge can be told from one
    // that was reset to 0.
    run.bar.SetMaxValue(50);
    run.bar.SetProgress(7);
    EXPECT_FALSE(run(t, dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "keep");
    // A name without an extension, so a file created too early would be found as new.Csv.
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
    // A regular file where the target path needs a directory, so nothing can be created beneath
    // it.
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
    // One open for each run: the failed run had opened the table before it tried to create the
    // file.
    EXPECT_EQ(t.opens, 2);
}

TEST(ExportRun, RecordCountRefusedByTheGaugeStillRestores) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    // -1 is below the gauge's minimum of 0, so using it as the maximum throws. The run passes that
    // exception on to the caller instead of returning false, but cleans up first.
    t.recordCountAnswer = -1;
    Exporter run;
    try {
        run(t, dir / "out.csv");
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    ExpectRestored(run, t);
    // The count is taken before the target is created, so a refused count leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    // A later run is not blocked by a table left open.
    t.recordCountAnswer = -2;
    Exporter next;
    EXPECT_TRUE(next(t, dir / "out.csv"));
}

TEST(ExportRun, EngineErrorOnARecordKeepsTheFlushedLines) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    // Records 1 and 2 are already written when reading record 3 raises, so both lines survive the
    // exception.
    t.failReadAtRecord = 3;
    Exporter run;
    EXPECT_THROW(run(t, dir / "out.csv"), EDatabaseError);
    EXPECT_EQ(ReadFile(dir / "out.csv"), Dots("ID········,NAME··\r\n"
                                              "1·········,one···\r\n"
                                              "2·········,two···\r\n"));
    ExpectRestored(run, t);

    FakeTable first = ThreeRecords();
    // Fails before the first record line exists. The header, which otherwise waits in the writer's
    // buffer for that line, must still reach the file.
    first.failReadAtRecord = 1;
    Exporter early;
    EXPECT_THROW(early(first, dir / "early.csv"), EDatabaseError);
    EXPECT_EQ(ReadFile(dir / "early.csv"), Dots("ID········,NAME··\r\n"));
    ExpectRestored(early, first);
}

TEST(ExportRun, WriteFailureMidRunKeepsTheFlushedLines) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    Exporter run;
    // Filled by the handler and checked after the limit's scope has ended. If nothing is thrown,
    // the 0 stays and the comparison with EFBIG fails.
    int code = 0;
    std::string message;
    {
        // Header and two records fit (3 x 19 bytes), the third record does not.
        FileSizeLimit limit(19 * 3 + 5);
        try {
            run(t, dir / "out.csv");
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
            message = e.what();
        }
    }
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(message, "I/O error " + std::to_string(EFBIG));
    // The limit of 62 bytes leaves room for 5 bytes of the third line, yet the file has to end at
    // byte 57: no piece of the line that failed may remain.
    EXPECT_EQ(ReadFile(dir / "out.csv"), kThreeRecords.substr(0, 19 * 3));
    ExpectRestored(run, t);
}

namespace {

// A layout of its own: a preamble, no header line, and "R" with the record
// number and LF for each record; it notes what the run asked of it.
struct MarkLayout : TLineLayout {
    // Not owned. AppendRecordLine reads the record number through it, so Begin has to come first
    // and the table has to live as long as lines are asked for.
    const TDataSet* begun = nullptr;
    std::vector<std::string> asked;
    void Begin(const TDataSet& table) override {
        begun = &table;
        asked.push_back("Begin");
    }
    void AppendPreamble(std::string& out) override {
        asked.push_back("Preamble");
        out += "\xEF\xBB\xBF";
    }
    bool AppendHeaderLine(std::string&) override {
        asked.push_back("Header");
        // False means that there is no header line, and nothing has been appended.
        return false;
    }
    void AppendRecordLine(std::string& line) override {
        asked.push_back("Record");
        line += "R" + std::to_string(begun->RecNo()) + "\n";
    }
};

} // namespace

// Every record line goes out in one write, and is out before the next record
// is read. The header waits in the 128-byte buffer for the first record when
// both fit; a line longer than the buffer goes out at once, on its own.
TEST(WriteTable, OneWritePerRecordEachOutBeforeTheNextRecordIsRead) {
    struct Case {
        const char* what;
        int size;
        std::vector<std::string> values;
        std::vector<std::vector<std::string>> outAtNext; // the writes seen as each Next begins
    };
    const std::string wide(200, 'w');
    const std::string wideHeader = "NAME" + std::string(196, ' ') + "\r\n";
    // In the first case header and first record have 8 bytes each and leave as one write of 16. In
    // the second every line has 200 + 2 bytes, more than the buffer holds, so header and first
    // record arrive as two packets, both before the first Next.
    const Case cases[] = {
        {"short lines", 6, {"one", "two", "three"},
         {{Dots("NAME··\r\none···\r\n")}, {Dots("two···\r\n")}, {Dots("three·\r\n")}}},
        {"lines longer than the buffer", 200, {wide, "x"},
         {{wideHeader, wide + "\r\n"}, {"x" + std::string(199, ' ') + "\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTable t({{"NAME", ftString, c.size}});
        for (const std::string& v : c.values) t.AddRecord({v});
        // WriteTable gets a table that is open and already on its first record. Without First, Eof
        // would still be true from construction and no record would be written.
        t.Open();
        t.First();
        Packets socket;
        std::vector<std::vector<std::string>> outAtNext;
        std::vector<int> progressAtNext;
        RecordingGauge bar;
        bar.SetMaxValue(t.RecordCount());
        // Next calls this before it moves, so Take returns what was written since the previous
        // Next, and the gauge still shows where the previous move ended.
        t.onNext = [&] {
            outAtNext.push_back(socket.Take());
            progressAtNext.push_back(bar.Progress());
        };
        TTextWriter out;
        out.Attach(socket.In());
        TFormatSettings settings;
        TPaddedLayout layout(settings);
        WriteTable(t, layout, out, bar);
        out.Close();
        EXPECT_EQ(outAtNext, c.outAtNext);
        EXPECT_TRUE(socket.Take().empty()); // nothing was left for Close
        // The gauge shows the record number each move reached: 0 before the
        // first move, N at the end.
        std::vector<int> progress = {0};
        // Three records give 0, 2, 3. Position 1 never appears, because the gauge is set only
        // after a move and the first move already reaches record 2.
        for (int n = 2; n <= static_cast<int>(c.values.size()); ++n) progress.push_back(n);
        EXPECT_EQ(progressAtNext, progress);
        EXPECT_EQ(bar.Progress(), static_cast<int>(c.values.size()));
    }
}

// The run asks the layout for each piece in turn and writes what it gives as
// it is: the run adds no line ends of its own.
TEST(WriteTable, TheLayoutSaysWhatComesBeforeTheFirstLineAndWhetherAHeaderDoes) {
    struct Case {
        const char* what;
        FakeTable table;
        std::vector<std::string> asked;
        std::vector<std::string> beforeClose, atClose;
    };
    const std::vector<std::string> none;
    // The preamble behaves as the header does: it fits into the buffer with the first record, so
    // both arrive as one packet.
    Case cases[] = {
        {"three records", ThreeRecords(), {"Begin", "Preamble", "Header", "Record", "Record", "Record"},
         {"\xEF\xBB\xBFR1\n", "R2\n", "R3\n"}, none},
        // No record: what comes before them waits in the buffer for Close.
        {"no record", FakeTable({{"ID", ftAutoInc}}), {"Begin", "Preamble", "Header"}, none, {"\xEF\xBB\xBF"}},
    };
    // By non-const reference: opening changes the table, and the check on begun compares against
    // the address of this very element.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.table.Open();
        c.table.First();
        Packets socket;
        TTextWriter out;
        out.Attach(socket.In());
        MarkLayout layout;
        RecordingGauge bar;
        WriteTable(c.table, layout, out, bar);
        EXPECT_EQ(socket.Take(), c.beforeClose);
        out.Close();
        EXPECT_EQ(socket.Take(), c.atClose);
        EXPECT_EQ(layout.begun, &c.table);
        EXPECT_EQ(layout.asked, c.asked);
    }
}

TEST(ExportRun, WritesInTheLayoutItIsGiven) {
    TempDir dir;
    FakeTable t = ThreeRecords();
    MarkLayout layout;
    RecordingGauge bar;
    RecordingCursor screen;
    EXPECT_TRUE(ExportTable(t, dir / "marks", layout, bar, screen));
    // The suffix rule holds for this overload too. The last hex escape ends before R because R is
    // no hex digit; a text starting with 0-9 or A-F would be drawn into the escape.
    EXPECT_EQ(ReadFile(dir / "marks.Csv"), "\xEF\xBB\xBFR1\nR2\nR3\n");
    EXPECT_FALSE(t.Active());
}
