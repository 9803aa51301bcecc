// Start-up: the application's settings, the main window's creation, the exit codes.
#include "app/MessageText.h"
#include "app/Application.h"
#include "app/Program.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <QWidget>

using namespace dorvek;

namespace {

// A main window that notes what MainWindow held while it was being constructed and that fails on
// demand. Both members are static because CreateForm makes the object: a test can only set them
// beforehand and read them afterwards.
struct Window : QWidget {
    static Window* seenInConstructor;
    static bool fail;
    Window();
};
Window* Window::seenInConstructor = nullptr;
bool Window::fail = false;
Window* MainWindow = nullptr;

Window::Window() {
    // The reference is there before construction is done.
    seenInConstructor = MainWindow;
    // 0xFD is the dotless ı of code page 1254; the failure test looks for it converted.
    if (fail) throw Exception("Pencere kurulamad\xFD");
}

TEST(Startup, SettingsAreInPlaceAndANormalEndExitsWithZero) {
    TApplication& app = *Application();
    Window::fail = false;
    int code = StartProgram(
        app,
        [&] {
            app.CreateForm(MainWindow);
            // Queued during creation but run by the event loop, so the window closes only once the
            // program is really running, and StartProgram can return.
            QTimer::singleShot(0, [] { MainWindow->close(); });
        },
        [] {
            delete MainWindow;
            MainWindow = nullptr;
        });
    EXPECT_EQ(code, 0);
    // The window is deleted by now: this pointer may be compared with null but not followed.
    EXPECT_NE(Window::seenInConstructor, nullptr);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(app.Title(), "Dorvek v1.0");
    // The bytes run blue, green, red from the top: B1, F4, 35. The QColor below takes them as red
    // 0x35, green 0xF4, blue 0xB1.
    EXPECT_EQ(app.HintColor(), 0x00B1F435u);
    EXPECT_EQ(app.HintQColor(), QColor(0x35, 0xF4, 0xB1));
    EXPECT_EQ(app.HintPause(), 500);
    EXPECT_EQ(app.HintHidePause(), 3000);
    EXPECT_EQ(app.HintShortPause(), 50);
    EXPECT_TRUE(app.ShowHint());
}

// The constructor's exception passes through CreateForm to StartProgram, which reports it by
// LastResortSeam and returns 1.
TEST(Startup, AFailureOutsideTheCreationHandlerEndsWithTheLastResortBoxAndOne) {
    std::vector<TLastResortContent> shown;
    auto saved = LastResortSeam;
    LastResortSeam = [&](const TLastResortContent& c) { shown.push_back(c); };
    Window::fail = true;
    TApplication& app = *Application();
    int code = StartProgram(app, [&] { app.CreateForm(MainWindow); }, [] {});
    // Seam and flag go back before the checks: the lambda refers to the local shown, and a failing
    // ASSERT would leave the test with both still set.
    LastResortSeam = saved;
    Window::fail = false;

    EXPECT_EQ(code, 1);
    EXPECT_EQ(MainWindow, nullptr); // cleared when construction failed
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Application Error");
    EXPECT_TRUE(shown[0].Text.contains("dorvek::Exception")) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains(QString::fromUtf8("Pencere kurulamadı."))) << shown[0].Text.toStdString();
}

// The first entry is the program's own name, and an empty argument counts as none. Only strings
// are compared; the tables need not exist.
TEST(Startup, TheTableToOpenIsTheFirstArgumentAsAnAbsolutePath) {
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        QString table;
    };
    const Case cases[] = {
        {{"dorvek"}, ""},
        {{"dorvek", ""}, ""},
        {{"dorvek", "/veri/MUSTERI.DB"}, "/veri/MUSTERI.DB"},
        {{"dorvek", "MUSTERI.DB"}, here + "/MUSTERI.DB"},
        {{"dorvek", "veri/müşteri.db"}, here + "/veri/müşteri.db"},
        {{"dorvek", "/veri/A.DB", "/veri/B.DB"}, "/veri/A.DB"}, // one table; the rest is not looked at
        {{"dorvek", "liste.csv"}, here + "/liste.csv"},        // the export command ignores it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(TableToOpen(c.arguments), c.table);
    }
}

TEST(MessageText, CodePage1254AndUtf8MessagesBothReadRight) {
    // Not valid UTF-8, since 0xDE would need a continuation byte and 0x65 is none, so it is read
    // as 1254. The "e" is written \x65 because a plain e would be taken as a further digit of the
    // escape before it.
    EXPECT_EQ(MessageToQString("\xDE\x65kil \xDD\xE7in \xFD\xF0\xFE"), QString::fromUtf8("Şekil İçin ığş"));
    EXPECT_EQ(MessageToQString("/home/ay\xC5\x9F\x65/m\xC3\xBC\xC5\x9Fteri.db"), QString::fromUtf8("/home/ayşe/müşteri.db"));
    EXPECT_EQ(MessageToQString("plain ASCII"), "plain ASCII");
    // FC becomes C3 BC and FE becomes C5 9F; text already in UTF-8, as below, must come through
    // unconverted.
    EXPECT_EQ(MessageToUtf8("m\xFC\xFEteri"), "m\xC3\xBC\xC5\x9Fteri");
    EXPECT_EQ(MessageToUtf8("m\xC3\xBC\xC5\x9Fteri"), "m\xC3\xBC\xC5\x9Fteri");
}

} // namespace
