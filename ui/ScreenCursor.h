#pragma once
// The application-wide mouse cursor on Qt's override cursor.

#include "export/Cursor.h"

namespace dorvek {

class TQtScreenCursor final : public TScreenCursor {
public:
    // The hourglass over every window of the program; the default cursor takes
    // every override away, whatever was showing before.
    void SetCursor(TCursor cursor) override;
};

} // namespace dorvek
