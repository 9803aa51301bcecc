// The export command with its table already chosen: the window started with a
// table (as a file manager opens one) and a table dropped on the window.
#include "DialogDriver.h"
#include "WindowTest.h"
#include "app/Program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>
#include <string>
#include <vector>

using namespace dorvek;
using test::Cancel;
using test::ReadAll;
using test::Type;

namespace {

const QString kFixtures = QDir::cleanPath(QStringLiteral(DORVEK_FIXTURES));

// long.db: fields Id (auto-increment) and LONG (long integer); records (1, 1),
// (2, 2), (3, blank). Every cell is ten bytes wide.
const char kLongCsv[] = "Id        ,LONG      \r\n"
                        "1         ,1         \r\n"
                        "2         ,2         \r\n"
                        "3         ,          \r\n";

// How long a test waits for the run's beep.
constexpr int kRunWaitMs = 10000;

// Runs the event loop until the work the window put off until then has run.
// The window puts it off with a zero-time single shot (a table given at start,
// a drop); one of the same kind posted now comes after it. Says whether a
// dialog was up at that point.
bool RunPutOffWork() {
    auto state = std::make_shared<std::pair<bool, bool>>(); // ran, a dialog was up
    QTimer::singleShot(0, Form_Dorvek, [state] { *state = {true, QApplication::activeModalWidget() != nullptr}; });
    EXPECT_TRUE(QTest::qWaitFor([state] { return state->first; }, kRunWaitMs));
    return state->second;
}

class OpenTableTest : public test::TWindowTest {
protected:
    OpenTableTest() : TWindowTest(QStringLiteral("open")) {}

    // The open dialog must not come: if it does, it is noted and cancelled.
    // target: the save dialog's answer; empty cancels it.
    void Answer(const QString& target) {
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::Noting(&openShown, Cancel));
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::Noting(&saveShown, test::TypeOrCancel(target)));
    }
    // Once the work put off has run: neither dialog came.
    void ExpectNoDialog() {
        EXPECT_FALSE(RunPutOffWork());
        DropTimers();
        EXPECT_FALSE(openShown);
        EXPECT_FALSE(saveShown);
    }
    // No beep, no message, and Start still ready.
    void ExpectNothingHappened() {
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    }
    bool WaitForBeep() { return QTest::qWaitFor([this] { return beeps > 0; }, kRunWaitMs); }

    // The widget Qt hands a drag at pos of the window: the one there, or its
    // nearest parent that takes drops.
    QWidget* DropTargetAt(const QPoint& pos) {
        QWidget* w = Form_Dorvek->childAt(pos);
        if (!w) w = Form_Dorvek;
        while (w && !w->isWindow() && !w->acceptDrops()) w = w->parentWidget();
        return w && w->acceptDrops() ? w : nullptr;
    }
    // A drag entering the window at pos and dropped there, as the window system
    // delivers it; says whether the window took the drag and the drop as a copy.
    struct TDropResult {
        bool enterAccepted = false;
        bool dropAccepted = false;
    };
    TDropResult DragAndDrop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                            QPoint pos = QPoint(200, 150)) {
        TDropResult result;
        QWidget* target = DropTargetAt(pos);
        if (!target) return result;
        const QPoint local = target->mapFrom(Form_Dorvek, pos);
        QDragEnterEvent enter(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        result.enterAccepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        if (!result.enterAccepted) return result;
        QDropEvent drop(QPointF(local), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        result.dropAccepted = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
        return result;
    }
    static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    bool openShown = false;
    bool saveShown = false;
};

TEST_F(OpenTableTest, ATableGivenAtStartGoesStraightToTheTargetDialogAndIsConverted) {
    const QString target = dir + "/long.csv";
    Answer(target);
    Form_Dorvek->ExportChosenTableLater(kFixtures + "/long.db");
    EXPECT_FALSE(saveShown); // not before the message loop gets to it
    ASSERT_TRUE(WaitForBeep());
    EXPECT_FALSE(openShown);
    EXPECT_TRUE(saveShown);
    EXPECT_EQ(ReadAll(target), kLongCsv);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(buttonEnabledAtBeep);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_TRUE(shown.empty());
}

// A file given at start that is no .DB table is told, and nothing else happens.
TEST_F(OpenTableTest, AnythingButADbTableAtStartIsToldInAMessageBox) {
    int boxes = 0;
    for (const char* name : {"MUSTERI.csv", "musteri", "musteri.db.bak", "musteri.dbf"}) {
        SCOPED_TRACE(name);
        const QString file = dir + "/" + name;
        QFile(file).open(QIODevice::WriteOnly);
        Answer(QString());
        Form_Dorvek->ExportChosenTableLater(file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<int>(shown.size()) > boxes; }, kRunWaitMs));
        ++boxes;
        EXPECT_EQ(shown.back().Text, "Yalnızca .DB uzantılı Paradox tabloları dönüştürülür: " + file +
                                         "\nTabloyu .DB uzantılı bir adla kopyalayıp onu açın.");
        ExpectNoDialog();
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
}

TEST_F(OpenTableTest, CancellingTheTargetDialogAtStartDoesNothing) {
    Answer(QString());
    Form_Dorvek->ExportChosenTableLater(kFixtures + "/long.db");
    ASSERT_TRUE(QTest::qWaitFor([this] { return saveShown; }, kRunWaitMs));
    EXPECT_FALSE(RunPutOffWork());
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_TRUE(QDir(dir).isEmpty());
}

// A table given at start that does not exist is told before any target is
// asked for; nothing is written and Start stays ready.
TEST_F(OpenTableTest, AMissingTableAtStartIsToldWithoutAskingForATarget) {
    const QString source = dir + "/yok.DB";
    Answer(dir + "/yok.csv");
    Form_Dorvek->ExportChosenTableLater(source);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown.empty(); }, kRunWaitMs));
    ExpectNoDialog();
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_FALSE(QFile::exists(dir + "/yok.csv"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Tablo bulunamadı: " + source + ".");
    EXPECT_EQ(shown[0].Caption, "Dorvek v1.0");
}

// One file dropped that is no .DB table: the drop is taken and the file told.
TEST_F(OpenTableTest, AFileDroppedThatIsNoTableIsTold) {
    const QString file = dir + "/liste.csv";
    QFile(file).open(QIODevice::WriteOnly);
    Answer(QString());
    auto data = Files({file});
    const TDropResult r = DragAndDrop(*data);
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_TRUE(r.dropAccepted);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown.empty(); }, kRunWaitMs));
    EXPECT_TRUE(shown[0].Text.startsWith("Yalnızca .DB uzantılı Paradox tabloları dönüştürülür: " + file));
    ExpectNoDialog();
    EXPECT_EQ(beeps, 0);
}

TEST_F(OpenTableTest, ADroppedTableIsConvertedOnceTheDropHasEnded) {
    const QString target = dir + "/long.csv";
    Answer(target);
    auto data = Files({kFixtures + "/long.db"});
    const TDropResult r = DragAndDrop(*data);
    EXPECT_TRUE(r.enterAccepted);
    EXPECT_TRUE(r.dropAccepted);
    EXPECT_FALSE(saveShown); // the drop returned before the dialog came
    ASSERT_TRUE(WaitForBeep());
    EXPECT_FALSE(openShown);
    EXPECT_EQ(ReadAll(target), kLongCsv);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(OpenTableTest, ATableDroppedOnAnyControlReachesTheWindow) {
    // The notes, the Start button, the logo, the gauge and the footer.
    const QPoint places[] = {{200, 150}, {100, 20}, {30, 150}, {100, 68}, {230, 315}};
    for (const QPoint& at : places) {
        SCOPED_TRACE(at.x());
        SCOPED_TRACE(at.y());
        Answer(QString());
        saveShown = false;
        auto data = Files({kFixtures + "/long.db"});
        const TDropResult r = DragAndDrop(*data, Qt::CopyAction, at);
        EXPECT_TRUE(r.enterAccepted);
        EXPECT_TRUE(r.dropAccepted);
        EXPECT_TRUE(QTest::qWaitFor([this] { return saveShown; }, kRunWaitMs));
        DropTimers();
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(OpenTableTest, EverythingElseDroppedIsRefusedWithoutAChange) {
    QDir().mkpath(dir + "/klasor.DB");
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> data;
        Qt::DropActions actions;
    };
    const QString table = kFixtures + "/long.db";
    const std::vector<Case> cases = {
        {"two tables", [&] { return Files({table, kFixtures + "/A.db"}); }, Qt::CopyAction},
        {"a folder named like a table", [&] { return Files({dir + "/klasor.DB"}); }, Qt::CopyAction},
        {"a table on the web",
         [&] {
             auto d = std::make_unique<QMimeData>();
             d->setUrls({QUrl(QStringLiteral("http://www.mavikum.example/MUSTERI.DB"))});
             return d;
         },
         Qt::CopyAction},
        {"text naming a table",
         [&] {
             auto d = std::make_unique<QMimeData>();
             d->setText(table);
             return d;
         },
         Qt::CopyAction},
        {"a table that may only be moved", [&] { return Files({table}); }, Qt::MoveAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(QString());
        auto data = c.data();
        const TDropResult r = DragAndDrop(*data, c.actions);
        EXPECT_FALSE(r.enterAccepted);
        EXPECT_FALSE(r.dropAccepted);
        // Nor does a drop that arrives without an accepted entry change anything.
        QDropEvent drop(QPointF(200, 150), c.actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form_Dorvek, &drop);
        EXPECT_FALSE(drop.isAccepted());
        ExpectNoDialog();
    }
    ExpectNothingHappened();
}

TEST_F(OpenTableTest, ATableDroppedWhileStartIsDisabledIsRefused) {
    Answer(QString());
    Form_Dorvek->b_Start->setEnabled(false); // as during a run or after a failed engine check
    auto data = Files({kFixtures + "/long.db"});
    const TDropResult r = DragAndDrop(*data);
    EXPECT_FALSE(r.enterAccepted);
    QDropEvent drop(QPointF(200, 150), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form_Dorvek, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(RunPutOffWork());
    EXPECT_FALSE(saveShown);
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(Form_Dorvek->b_Start->isEnabled());
}

// Start-up itself: the program's start with the window's creation, as the
// program's main does it with a table on its command line.
class StartWithTableTest : public test::TCaughtTest {
protected:
    StartWithTableTest() : TCaughtTest(QStringLiteral("start")) {}

    // The run is over: close the window so that the program ends.
    void Beeped() override { QTimer::singleShot(0, Form_Dorvek, &QWidget::close); }

    void TearDown() override {
        TCaughtTest::TearDown();
        TForm_Dorvek::EngineEntries = &OurEngine();
    }

    // Runs the program's start-up with table on the command line; the window is
    // closed by the run's beep, or after closeAfterMs when nothing comes (0:
    // once the work the window put off at its start has run, see RunPutOffWork).
    int Start(const QString& table, int closeAfterMs, const std::function<void()>& afterCreation) {
        TApplication& app = *Application();
        const QString chosen = TableToOpen({QStringLiteral("dorvek"), table});
        return StartProgram(
            app,
            [&] {
                app.CreateForm(Form_Dorvek);
                if (afterCreation) afterCreation();
                if (!chosen.isEmpty()) Form_Dorvek->ExportChosenTableLater(chosen);
                QTimer::singleShot(closeAfterMs, Form_Dorvek, [] { Form_Dorvek->close(); });
            },
            [] {
                delete Form_Dorvek;
                Form_Dorvek = nullptr;
            });
    }
};

TEST_F(StartWithTableTest, TheWindowComesUpFirstThenTheTargetDialogForTheTable) {
    const QString target = dir + "/long.csv";
    bool openShown = false, saveShown = false, windowUpAtSave = false;
    const int code = Start(kFixtures + "/long.db", kRunWaitMs, [&] {
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::Noting(&openShown, Cancel));
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, [&](QFileDialog* d) {
            saveShown = true;
            windowUpAtSave = Form_Dorvek->isVisible();
            Type(target)(d);
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(openShown);
    EXPECT_TRUE(saveShown);
    EXPECT_TRUE(windowUpAtSave);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReadAll(target), kLongCsv);
}

TEST_F(StartWithTableTest, AfterAFailedEngineCheckTheTableIsLeftAlone) {
    static TEngineEntryPoints failing = OurEngine();
    failing.Initialise = [](std::uint16_t, const void*) -> EngineResult { return 0x2109; };
    TForm_Dorvek::EngineEntries = &failing;
    bool saveShown = false, startEnabled = true;
    const int code = Start(kFixtures + "/long.db", 0, [&] {
        startEnabled = Form_Dorvek->b_Start->isEnabled();
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, [&](QFileDialog* d) {
            saveShown = true;
            Cancel(d);
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(saveShown);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(shown.size(), 1u); // the engine check's own box, from the window's creation
}

} // namespace
