// The error box: what reaches it, what it shows, and what it leaves alone.
#include "app/Application.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

using namespace dorvek;

namespace {

// Puts a recorder in place of the application's ErrorBoxSeam, so a reported exception ends up in
// shown instead of opening a box that waits for a click. The application object is shared by the
// tests, hence the save and restore around each one; googletest builds a new fixture per test, so
// shown starts empty.
class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Application()->ErrorBoxSeam;
        // The lambda holds this, so it must not stay in the seam after the fixture is gone;
        // TearDown takes it out.
        Application()->ErrorBoxSeam = [this](const TErrorBoxContent& c) {
            shown.push_back(c);
            // Sampled inside the call, because only here can a test see whether the mouse was
            // still captured when the box came up.
            grabberWhileShown = QWidget::mouseGrabber();
        };
    }
    void TearDown() override { Application()->ErrorBoxSeam = saved_; }

    std::vector<TErrorBoxContent> shown;
    QWidget* grabberWhileShown = nullptr;
    // Also used by the test of the real box, which puts it back in mid-test.
    std::function<void(const TErrorBoxContent&)> saved_;
};

// The cases fit one boundary in the byte values: "-" (0x2D) and "." (0x2E) get no stop, "/" (0x2F)
// and what lies above it do, so "?" becomes "?." while "!" (0x21) stays. 0xFD must count as a high
// byte, not as a negative char. An empty message stays empty.
TEST_F(ErrorBoxTest, FullStopRuleByTheLastByte) {
    struct Case {
        std::string message;
        QString text;
    };
    const std::vector<Case> cases = {
        {"Bitti.", "Bitti."},
        {"Dosya yok", "Dosya yok."},
        {"Dosya bulunamad\xFD", QString::fromUtf8("Dosya bulunamadı.")}, // a Turkish letter (0xFD)
        {"Kod 42", "Kod 42."},
        {"Emin misiniz?", "Emin misiniz?."},
        {"C:/yol/", "C:/yol/."},
        {"Saat 12:", "Saat 12:."},
        {"Dur!", "Dur!"},
        {"(parantez)", "(parantez)"},
        {"virgul,", "virgul,"},
        {"tire-", "tire-"},
        {"bosluk ", "bosluk "},
        {"satir\n\r", "satir\n\r"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Without this, shown[0] would still be the first case's box.
        shown.clear();
        Application()->HandleException(Exception(c.message));
        // ASSERT, not EXPECT: it leaves the test before shown[0] is read from an empty vector.
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_EQ(shown[0].Text, c.text) << c.message;
    }
    EXPECT_EQ(WithFullStop("a"), "a.");
    EXPECT_EQ(WithFullStop("a."), "a.");
}

TEST_F(ErrorBoxTest, StopIconOneOkButtonAndTheTitleAsCaption) {
    Application()->HandleException(EDatabaseError("x"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Dorvek v1.0");
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(ErrorBoxTest, AbortAndItsKinShowNothing) {
    // Carries a message of its own, so the silence must come from the type, derived ones included,
    // and not from an empty text.
    struct EMyAbort : EAbort {
        using EAbort::EAbort;
    };
    Application()->HandleException(EAbort());
    Application()->HandleException(EMyAbort("quiet"));
    EXPECT_TRUE(shown.empty());
}

// A widget whose handlers raise, as an event handler of the program may.
class Thrower : public QWidget {
public:
    std::string message = "Tu\xFE hatas\xFD"; // code page 1254
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override {
        ++presses;
        // Captures the mouse and then throws, so the handler never gets to release it; whoever
        // catches the exception has to.
        grabMouse();
        throw Exception(message);
    }
    void keyPressEvent(QKeyEvent*) override { throw EAbort(); }
};

TEST_F(ErrorBoxTest, ExceptionsLeavingEventHandlersReachTheBoxAndTheProgramGoesOn) {
    Thrower w;
    w.resize(50, 50);
    w.show();
    // The event is delivered before mousePress returns, so the box can be checked at once. The
    // exception must be caught on the way out of the handler, or it would end the test here.
    QTest::mousePress(&w, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QString::fromUtf8("Tuş hatası."));
    // The capture is gone before the box comes up.
    EXPECT_EQ(grabberWhileShown, nullptr);
    QTest::mouseRelease(&w, Qt::LeftButton);

    QTest::keyClick(&w, Qt::Key_A); // EAbort: silent
    EXPECT_EQ(shown.size(), 1u);

    // Plain ASCII this time, and a second press: the widget must still receive events after both
    // exceptions.
    w.message = "ikinci";
    QTest::mousePress(&w, Qt::LeftButton);
    EXPECT_EQ(w.presses, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, "ikinci.");
    // The second press captured the mouse again; this leaves no capture behind, whatever the error
    // handling did.
    w.releaseMouse();
}

TEST_F(ErrorBoxTest, ExceptionsFromTimersAndSlotsReachTheBox) {
    QTimer::singleShot(0, [] { throw Exception("zamanlayici"); });
    QPushButton button;
    // A standard exception, not one of the program's own: it must reach the box too and get its
    // full stop.
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("dugme"); });
    button.show();
    // The timer fires only when events are processed. Doing that before the click fixes the order:
    // shown[0] is the timer's, shown[1] the button's.
    QCoreApplication::processEvents();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "zamanlayici.");
    EXPECT_EQ(shown[1].Text, "dugme.");
}

TEST_F(ErrorBoxTest, CreationGuardShowsTheFailureAndConstructionGoesOn) {
    bool after = false;
    Application()->CreationGuard([] { throw Exception("olusturma"); });
    // Reached only if CreationGuard keeps the exception to itself.
    after = true;
    EXPECT_TRUE(after);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "olusturma.");
}

// The real box: application-modal, stop icon, one OK button, the active window
// active again when it is closed.
TEST_F(ErrorBoxTest, TheRealBoxIsApplicationModalAndGivesTheActiveWindowBack) {
    QWidget main;
    main.resize(100, 100);
    main.show();
    main.activateWindow();
    // The window has to be active before the box opens, or the same check at the end would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &main, 5000);

    Application()->ErrorBoxSeam = saved_;
    bool seen = false;
    // Queued before HandleException, since that call does not return until the box is closed: the
    // timer runs in the box's own event loop, inspects it and clicks OK. The ASSERT inside leaves
    // only the lambda, so seen tells the test whether the checks were reached.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), "Dorvek v1.0");
        EXPECT_EQ(box->text(), "Gercek kutu.");
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    Application()->HandleException(Exception("Gercek kutu"));
    EXPECT_TRUE(seen);
    // The window system hands activation back in its own time, so this polls for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &main, 5000);
}

} // namespace
