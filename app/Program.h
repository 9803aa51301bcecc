#pragma once
// The program's start-up, from the application object's settings to the end of
// the message loop.

#include "Application.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <string>

namespace dorvek {

// What the last-resort box shows for a failure during start-up outside a window's
// creation handler.
struct TLastResortContent {
    QString Text;
    QString Caption; // "Application Error"
};

// Where the last-resort box goes; replaced in tests.
extern std::function<void(const TLastResortContent&)> LastResortSeam;

// The text that describes a failure: its class and its message.
QString DescribeStartupFailure(const std::exception* e);

// The table the window is started with ("dorvek TABLE.DB", as a file manager
// opens one): the first argument after the program's name that Qt left, as an
// absolute path; empty when there is none.
QString TableToOpen(const QStringList& arguments);

// Sets the title and hint settings, creates the windows through createForms,
// shows the main window as show asks and runs until it is closed. Returns 0 after
// a normal end and 1 after a failure that reached the last-resort box.
int StartProgram(TApplication& app, const std::function<void()>& createForms,
                 const std::function<void()>& destroyForms, TShowCommand show = swShowNormal);

} // namespace dorvek
