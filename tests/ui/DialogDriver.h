#pragma once
// Answers the window's file dialogs as a user would, from timers that wait until
// the dialog is the modal window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace dorvek::test {

using TDialogAnswer = std::function<void(QFileDialog*)>;

// The pause between two typed keys.
inline constexpr int kKeyPauseMs = 3;

// Once dialog is up as the modal window, answer runs on it; the timer belongs to
// scope, so that dropping scope stops a wait that never ended.
inline void WhenShown(QObject* scope, QFileDialog* dialog, TDialogAnswer answer) {
    auto* timer = new QTimer(scope);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (QApplication::activeModalWidget() != dialog || !dialog->isVisible()) return;
        timer->stop();
        answer(dialog);
    });
    timer->start();
}

// Types a name into the dialog's name box and accepts.
inline TDialogAnswer Type(const QString& name) {
    return [name](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // A file the dialog selected in its list from an earlier run wins over the
        // typed name: drop the selection first.
        for (auto* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
        edit->setText(name);
        static_cast<QDialog*>(d)->accept();
    };
}

// Types a name into the dialog's name box key by key and presses Return, as a
// user does: the dialog is the active window (the headless platform leaves
// that to the caller), and the keys go where the window system would send
// them, to the completer's list while it is up. A dialog that Return leaves
// open fails the test and is cancelled. acceptEnabled, when given, tells
// whether the accept button ("Kaydet", "Aç") was enabled once the name was
// typed.
inline TDialogAnswer TypeKeysAndReturn(const QString& name, bool* acceptEnabled = nullptr) {
    return [name, acceptEnabled](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                        : QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        // What the last dialog left up is gone by now for a user, who clicked since.
        while (QWidget* stale = QApplication::activePopupWidget()) stale->close();
        auto receiver = [edit] {
            QWidget* popup = edit->completer() ? edit->completer()->popup() : nullptr;
            return popup && popup->isVisible() ? popup : static_cast<QWidget*>(edit);
        };
        // Whatever the dialog holds selected from before stays: a user cannot
        // drop it either.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        edit->setFocus();
        edit->clear(); // as the user empties the box
        // Between keys the dialog gets on with its work, as it does between a
        // user's keys: its list fills in from another thread.
        for (QChar c : name) {
            QTest::keyClicks(receiver(), QString(c));
            QTest::qWait(kKeyPauseMs);
        }
        if (acceptEnabled) *acceptEnabled = accept->isEnabled();
        QTest::keyClick(receiver(), Qt::Key_Return);
        if (d->isVisible()) {
            ADD_FAILURE() << "Return left the dialog open: " << name.toStdString() << " (name box: "
                          << edit->text().toStdString() << ")";
            static_cast<QDialog*>(d)->reject();
        }
    };
}

inline void Cancel(QFileDialog* d) { static_cast<QDialog*>(d)->reject(); }

// Types name and accepts; an empty name cancels.
inline TDialogAnswer TypeOrCancel(const QString& name) { return name.isEmpty() ? TDialogAnswer(Cancel) : Type(name); }

// Notes in *shown that the dialog came, then answers it.
inline TDialogAnswer Noting(bool* shown, TDialogAnswer answer) {
    return [shown, answer = std::move(answer)](QFileDialog* d) {
        *shown = true;
        answer(d);
    };
}

} // namespace dorvek::test
