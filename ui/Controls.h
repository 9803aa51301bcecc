#pragma once
// The class library's small vocabulary on Qt: mouse events, alignment, bevels, and
// the controls that Qt has as they are or nearly.

#include "FileDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace dorvek {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The modifier keys and mouse buttons held during a mouse event.
enum TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

using TBitBtn = QPushButton;
using TMemo = QPlainTextEdit;
using TOpenDialog = TFileDialog;
using TSaveDialog = TFileDialog;

} // namespace dorvek
