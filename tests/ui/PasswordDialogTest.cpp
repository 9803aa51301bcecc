/*
 * Drives the password dialog through real key events and button clicks, first alone, then as the
 * prompt of the engine's password check and of a table's opening. Showing the dialog blocks its
 * caller, so each test arms a polling timer first, and the timer acts from inside the dialog's own
 * event loop. An action armed after the blocking call would come too late. The last test replaces
 * the session-wide prompt and clears it again before its window goes.
 */
#include "ui/PasswordDialog.h"

#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/PasswordCheck.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace dorvek {
namespace {

constexpr std::uint32_t kRparadox = 0x8848F16E;  // the checksum of "rparadox"

// Types text key by key as a keyboard would, letters beyond ASCII included.
void Type(QWidget* w, const QString& text) {
    // The line edit inserts the event's text, not its key code, so Key_unknown is enough even for
    // a letter like "ş".
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Runs `act` on the password dialog once it is up and modal.
void WhenDialogShows(std::function<void(TPasswordDialog*)> act) {
    // The timer has no parent because it must outlive this function. It deletes itself once it has
    // found a dialog; until then it keeps polling.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<TPasswordDialog*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, so that this timer cannot fire again on a following dialog.
            // Deletion is deferred because the timer is still emitting its signal.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(5);
}

// Types the answers into the dialog, one per showing; nullopt presses "İptal".
struct DialogUser {
    std::vector<std::optional<QString>> answers;
    std::vector<QString> texts;
    std::vector<QWidget*> parents;
    // Arms the answer for one showing. The timer keeps a pointer to this object, which must
    // therefore live until the last answer is given.
    void Next() {
        WhenDialogShows([this](TPasswordDialog* d) {
            texts.push_back(d->Prompt()->text());
            parents.push_back(d->parentWidget());
            // The text of this showing is already stored, so the first showing has size 1 and
            // takes answers[0].
            const auto answer = answers.at(texts.size() - 1);
            // Armed before the click, since the caller may show the next dialog without returning
            // to the test. With three answers, the showings at sizes 1 and 2 arm another timer and
            // the third does not, so none is left over to catch a later test's dialog.
            if (texts.size() < answers.size()) Next();
            if (answer) {
                Type(d->PasswordEdit(), *answer);
                d->Buttons()->button(QDialogButtonBox::Ok)->click();
            } else {
                d->Buttons()->button(QDialogButtonBox::Cancel)->click();
            }
        });
    }
};

// The dialog is never executed here, so its widgets can be used directly without a timer.
TEST(PasswordDialog, TurkishTextsMaskedInputAndTheTableName) {
    QWidget main;
    TPasswordDialog d("/veri/arsiv/MUSTERI.DB", &main);
    EXPECT_EQ(d.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.parentWidget(), &main);
    EXPECT_EQ(d.Prompt()->text(), QString::fromUtf8("\"MUSTERI.DB\" tablosu parola ile korunuyor.\nParolayı girin:"));
    EXPECT_EQ(d.Buttons()->button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("Tamam"));
    EXPECT_EQ(d.Buttons()->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("İptal"));
    EXPECT_TRUE(d.Buttons()->button(QDialogButtonBox::Ok)->isDefault());
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Parola"));
    // What is typed is not shown.
    QTest::keyClicks(d.PasswordEdit(), "gizli");
    EXPECT_NE(d.PasswordEdit()->displayText(), QString("gizli"));
    std::string taken;
    // Taking the password also empties the edit, as the check after it shows.
    d.TakePassword(taken);
    EXPECT_EQ(taken, "gizli");
    EXPECT_TRUE(d.PasswordEdit()->text().isEmpty());
}

TEST(PasswordDialog, OkGivesThePasswordCancelAndEscapeGiveNothing) {
    QWidget main;
    main.show();
    DialogUser typing{{QString::fromUtf8("şifre")}, {}, {}};
    typing.Next();
    // "ş" is U+015F, bytes C5 9F in UTF-8: the password comes back as UTF-8.
    EXPECT_EQ(AskTablePassword(&main, "/veri/T.DB"), std::optional<std::string>("\xC5\x9F" "ifre"));
    EXPECT_EQ(typing.parents, std::vector<QWidget*>{&main});

    DialogUser cancelling{{std::nullopt}, {}, {}};
    cancelling.Next();
    EXPECT_EQ(AskTablePassword(&main, "/veri/T.DB"), std::nullopt);

    // Text typed before Escape is discarded: the result is nullopt, not "abc".
    WhenDialogShows([](TPasswordDialog* d) {
        QTest::keyClicks(d->PasswordEdit(), "abc");
        QTest::keyClick(d->PasswordEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(AskTablePassword(&main, "/veri/T.DB"), std::nullopt);

    WhenDialogShows([](TPasswordDialog* d) {
        QTest::keyClicks(d->PasswordEdit(), "abc");
        QTest::keyClick(d->PasswordEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(AskTablePassword(&main, "/veri/T.DB"), std::optional<std::string>("abc"));
}

TEST(PasswordDialog, AsTheSessionPromptOfTheEngine) {
    QWidget main;
    main.show();
    const TPasswordPrompt prompt = [&main](const std::string& table) { return AskTablePassword(&main, table); };

    // "RPARADOX" counts as a wrong answer: case matters. The third try is still accepted.
    DialogUser right{{"yanlis", "RPARADOX", "rparadox"}, {}, {}};
    right.Next();
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {}, prompt, "/veri/KORUNAN.DB", 1254));
    ASSERT_EQ(right.texts.size(), 3u);
    EXPECT_TRUE(right.texts[0].contains("\"KORUNAN.DB\""));

    // Three wrong answers end in the exception. A fourth showing would have no timer to answer it
    // and would block the test.
    DialogUser wrong{{"a", "b", "c"}, {}, {}};
    wrong.Next();
    EXPECT_THROW(CheckTablePassword(kRparadox, {}, prompt, "/veri/KORUNAN.DB", 1254), EDatabaseError);
    EXPECT_EQ(wrong.texts.size(), 3u);

    DialogUser cancel{{std::nullopt}, {}, {}};
    cancel.Next();
    // Caught by hand because the message is checked too: cancelling must report that a password is
    // required.
    try {
        CheckTablePassword(kRparadox, {}, prompt, "/veri/KORUNAN.DB", 1254);
        ADD_FAILURE() << "opened after cancel";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Table '/veri/KORUNAN.DB' is password-protected: password required"), std::string::npos) << e.what();
    }
}

// The window installs the dialog as the session's prompt; a protected table
// then opens once the password is typed into it.
TEST(PasswordDialog, InstalledAsTheSessionPromptATableOpensThroughIt) {
    const std::string dir = QDir::currentPath().toStdString() + "/";
    // The process id keeps test runs in the same folder from sharing a table file.
    const std::string name = "korunan_" + std::to_string(::getpid()) + ".db";
    {
        test::ParadoxWriter w(dir + name, test::Level::V7, 1);
        w.AddField('A', 10, "Ad");
        // Ten records at three a block take four blocks, so the count below also crosses block
        // boundaries.
        w.SetRecordsPerBlock(3);
        w.SetPassword("rparadox");
        for (int i = 0; i < 10; ++i) w.AddRecord({"Kayit " + std::to_string(i)});
        w.Finish();
    }
    QWidget main;
    main.show();
    InstallPasswordPrompt(&main);
    TTable table;
    table.DatabaseName = dir;
    table.TableName = name;

    DialogUser user{{"yanlis", "rparadox"}, {}, {}};
    user.Next();
    EXPECT_NO_THROW(table.Open());
    EXPECT_EQ(user.parents, (std::vector<QWidget*>{&main, &main}));
    EXPECT_TRUE(user.texts.at(0).contains(QString::fromStdString("\"" + name + "\"")));
    int records = 0;
    for (table.First(); !table.Eof(); table.Next()) ++records;
    EXPECT_EQ(records, 10);
    table.Close();

    // The password typed for the first opening is not enough for the second: the table asks again,
    // and cancelling leaves it closed.
    DialogUser cancel{{std::nullopt}, {}, {}};
    cancel.Next();
    EXPECT_THROW(table.Open(), EDatabaseError);
    EXPECT_FALSE(table.Active());

    // The prompt uses main as the dialog's parent, so it must be removed before main is destroyed.
    InstallPasswordPrompt(nullptr);
    EXPECT_FALSE(SessionPasswordPrompt());
    std::remove((dir + name).c_str());
}

} // namespace
} // namespace dorvek

int main(int argc, char** argv) {
    // Qt's settings and runtime files go into the build tree, not the home folder.
    const QByteArray here = QDir::currentPath().toUtf8();
    ::setenv("XDG_CONFIG_HOME", (here + "/xdg-config").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (here + "/xdg-runtime").constData(), 1);
    ::setenv("TMPDIR", here.constData(), 1);
    QDir().mkpath(here + "/xdg-runtime");
    // A runtime folder must be accessible to its owner alone, or Qt complains about it.
    QFile::setPermissions(here + "/xdg-runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The variables must be set before this, as the constructor loads the platform plugin. The
    // final 0 above keeps a platform chosen by the caller.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
