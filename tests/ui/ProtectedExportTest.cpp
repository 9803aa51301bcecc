// A password-protected table converted through the real window: the Start
// button, the two file dialogs, then the password dialog over the window.
#include "WindowTest.h"
#include "tests/support/ParadoxWriter.h"
#include "ui/PasswordDialog.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using namespace dorvek;

namespace {

using test::ReadAll;

// Converts Paradox tables through the main window and checks that a password-protected one gives
// the same CSV as its unprotected twin, or an error box when the password is refused. The click on
// Start opens modal dialogs one after another, so their answers are armed beforehand as polling
// timers: WhenModal waits for a type of dialog, TypeFileName and Answer decide what to do with it,
// and Run arms them and then clicks. The base fixture supplies the window, the folder and the
// record of error boxes and beeps.
class ProtectedExport : public test::TWindowTest {
protected:
    ProtectedExport() : TWindowTest(QStringLiteral("protected")) {}

    void SetUp() override {
        // The base creates Form_Dorvek; with a null window the next call would remove the prompt
        // instead of installing it.
        TWindowTest::SetUp();
        // As the program does after creating its window.
        InstallPasswordPrompt(Form_Dorvek);
    }
    void TearDown() override {
        DropTimers();
        // The installed prompt holds a raw pointer to the window, so it goes before the base
        // deletes that window.
        InstallPasswordPrompt(nullptr);
        TWindowTest::TearDown();
    }

    // A table of several blocks, protected when a password is given.
    QString WriteTable(const QString& name, test::Level level, const std::string& password = "") {
        const QString path = dir + "/" + name;
        test::ParadoxWriter w(path.toStdString(), level, 1);
        w.AddField('+', "Id");
        w.AddField('A', 16, "Ad");
        w.AddField('I', "Adet");
        // 30 records at 4 to a block need 8 blocks, the last holding 2.
        w.SetRecordsPerBlock(4);
        if (!password.empty()) w.SetPassword(password);
        for (int i = 1; i <= 30; ++i) w.AddRecord({i, "Kayit " + std::to_string(i), i * 100});
        w.Finish();
        return path;
    }

    // Runs action on the modal window of type T once it is up.
    template <typename T>
    void WhenModal(std::function<void(T*)> action) {
        // Owned by the timer scope, so DropTimers also ends a wait whose dialog did not come up.
        auto* timer = new QTimer(TimerScope());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            // A modal window of another type fails the cast and the timer keeps polling, so waits
            // for different dialog types can be pending together.
            T* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            // Stopped before the action runs, so events processed inside the action cannot start
            // it a second time.
            timer->stop();
            action(w);
        });
        timer->start();
    }
    void TypeFileName(const QString& name) {
        WhenModal<QFileDialog>([this, name](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // The dialog may have selected last run's file in its list by now, and a
            // selection wins over the typed name: drop it first.
            for (auto* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
            edit->setText(name);
            // QFileDialog::accept is protected but QDialog's is public; the call is virtual and
            // still reaches the override.
            static_cast<QDialog*>(d)->accept();
            // The next step is armed only after this dialog is accepted. Both file dialogs match
            // QFileDialog, so a wait for the target started earlier would fire on the source
            // dialog.
            if (!afterOpen_.empty()) {
                auto next = afterOpen_.front();
                afterOpen_.erase(afterOpen_.begin());
                next();
            }
        });
    }
    // Start, then the source, the target and the answers to the password dialog
    // (nullopt: "İptal").
    void Run(const QString& source, const QString& target, std::vector<std::optional<QString>> answers) {
        // Nothing of an earlier run may answer this one's dialogs.
        DropTimers();
        // One follow-up step: accepting the source arms the target, and accepting the target finds
        // the list empty and ends the chain.
        afterOpen_ = {[this, target] { TypeFileName(target); }};
        TypeFileName(source);
        Answer(std::move(answers));
        QTest::mouseClick(Form_Dorvek->b_Start, Qt::LeftButton);
        // Holds after a cancelled password as well: the table name is the source's bare file name,
        // whatever became of the open.
        EXPECT_EQ(Form_Dorvek->DefTable->TableName, QFileInfo(source).fileName().toStdString());
    }
    void Answer(std::vector<std::optional<QString>> answers) {
        if (answers.empty()) return;
        // Takes one answer and arms a wait with the rest before clicking. For "yanlis", "rparadox"
        // the first dialog gets "yanlis", and the new wait meets the dialog that follows the wrong
        // password. It cannot fire on the current one, as no events are processed before the
        // click.
        WhenModal<TPasswordDialog>([this, answers](TPasswordDialog* d) mutable {
            passwordParents.push_back(d->parentWidget());
            const auto answer = answers.front();
            answers.erase(answers.begin());
            Answer(answers);
            if (answer) {
                d->PasswordEdit()->setText(*answer);
                d->Buttons()->button(QDialogButtonBox::Ok)->click();
            } else {
                d->Buttons()->button(QDialogButtonBox::Cancel)->click();
            }
        });
    }

    // One entry for each password dialog answered, added up over several runs until a test clears
    // it.
    std::vector<QWidget*> passwordParents;

private:
    std::vector<std::function<void()>> afterOpen_;
};

TEST_F(ProtectedExport, ConvertsWithThePasswordLikeItsPlainTwin) {
    for (test::Level level : {test::Level::V4, test::Level::V7}) {
        const QString tag = level == test::Level::V4 ? "4" : "7";
        const QString plain = WriteTable("ACIK" + tag + ".DB", level);
        const QString locked = WriteTable("KILITLI" + tag + ".DB", level, "rparadox");
        Run(plain, dir + "/acik" + tag + ".csv", {});
        Run(locked, dir + "/kilitli" + tag + ".csv", {QString("yanlis"), QString("rparadox")});
        // A wrong password brings the question again, not an error box. The message after << is
        // evaluated only on failure, so at(0) is not reached while the list is empty.
        EXPECT_TRUE(shown.empty()) << shown.at(0).Text.toStdString();
        EXPECT_EQ(passwordParents, (std::vector<QWidget*>{Form_Dorvek, Form_Dorvek}));
        const std::string expected = ReadAll(dir + "/acik" + tag + ".csv");
        // The last record, padded to 10, 16 and 10 characters; finding it shows that the export
        // got through to the final block.
        EXPECT_NE(expected.find("30        ,Kayit 30        ,3000      \r\n"), std::string::npos) << expected;
        EXPECT_EQ(ReadAll(dir + "/kilitli" + tag + ".csv"), expected);
        passwordParents.clear();
    }
    // One beep for each conversion: two levels with a plain and a locked run each.
    EXPECT_EQ(beeps, 4);
}

TEST_F(ProtectedExport, CancelledPasswordFailsTheOpenAndTheErrorBoxSaysSo) {
    const QString locked = WriteTable("KILITLI.DB", test::Level::V7, "rparadox");
    Run(locked, dir + "/kilitli.csv", {std::nullopt});
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(QFile::exists(dir + "/kilitli.csv"));
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    // An assertion, not an expectation, because the next line indexes the first box.
    ASSERT_EQ(shown.size(), 1u);
    const QString text = shown[0].Text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Paradox dosyası açılamadı: ") + locked)) << text.toStdString();
    EXPECT_TRUE(text.contains("password required")) << text.toStdString();
    EXPECT_TRUE(text.contains("cancelled")) << text.toStdString();
}

} // namespace
