#pragma once
// The main window shown for a test, with the error box and the beep caught
// instead of shown and sounded, and a fresh folder for the test's files.
#include "app/Application.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace dorvek::test {

inline std::string ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// The error box and the beep caught instead of shown and sounded, a fresh
// folder for the test's files, and an owner for the timers that wait for dialogs.
class TCaughtTest : public ::testing::Test {
protected:
    // sub: the folder under the suite's temporary folder.
    explicit TCaughtTest(QString sub) : sub_(std::move(sub)) {}

    // What a beep does besides being counted.
    virtual void Beeped() {}

    void SetUp() override {
        savedBox_ = Application()->ErrorBoxSeam;
        Application()->ErrorBoxSeam = [this](const TErrorBoxContent& c) { shown.push_back(c); };
        savedBeep_ = TForm_Dorvek::Beep;
        TForm_Dorvek::Beep = [this] {
            ++beeps;
            Beeped();
        };
        dir = QString::fromLatin1(DORVEK_TEST_TMP) + "/" + sub_ + "/" +
              QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    void TearDown() override {
        DropTimers();
        Application()->ErrorBoxSeam = savedBox_;
        TForm_Dorvek::Beep = savedBeep_;
    }

    // The owner of the timers that wait for dialogs; dropping it stops them all.
    QObject* TimerScope() {
        if (!scope_) scope_ = new QObject;
        return scope_;
    }
    void DropTimers() {
        delete scope_;
        scope_ = nullptr;
    }

    QString dir;
    std::vector<TErrorBoxContent> shown;
    int beeps = 0;

private:
    QString sub_;
    QObject* scope_ = nullptr;
    std::function<void(const TErrorBoxContent&)> savedBox_;
    std::function<void()> savedBeep_;
};

// The main window shown for a test.
class TWindowTest : public TCaughtTest {
protected:
    using TCaughtTest::TCaughtTest;

    void Beeped() override { buttonEnabledAtBeep = Form_Dorvek->b_Start->isEnabled(); }

    void SetUp() override {
        TCaughtTest::SetUp();
        Application()->CreateForm(Form_Dorvek);
        Form_Dorvek->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form_Dorvek));
        ASSERT_TRUE(Form_Dorvek->b_Start->isEnabled());
    }
    void TearDown() override {
        DropTimers();
        delete Form_Dorvek;
        Form_Dorvek = nullptr;
        TCaughtTest::TearDown();
    }

    bool buttonEnabledAtBeep = false;
};

} // namespace dorvek::test
