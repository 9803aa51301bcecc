/*
 * Maps the cursor setting onto Qt's override stack: the hourglass reuses the top entry if there is
 * one, any other cursor empties the stack.
 */
#include "ScreenCursor.h"

#include <QApplication>
#include <QCursor>

namespace dorvek {

void TQtScreenCursor::SetCursor(TCursor cursor) {
    if (cursor == crHourGlass) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

} // namespace dorvek
