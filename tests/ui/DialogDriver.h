#pragma once
// Answers the window's file dialogs as a user would, from timers that wait until
// the dialog is the modal window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

#include <functional>

namespace dorvek::test {

using TDialogAnswer = std::function<void(QFileDialog*)>;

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

inline void Cancel(QFileDialog* d) { static_cast<QDialog*>(d)->reject(); }

} // namespace dorvek::test
