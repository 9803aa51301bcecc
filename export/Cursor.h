#pragma once
// The application-wide mouse cursor, as the export run sets it.

namespace dorvek {

enum TCursor { crDefault = 0, crHourGlass = -11 };

class TScreenCursor {
public:
    virtual ~TScreenCursor() = default;
    virtual void SetCursor(TCursor cursor) = 0;
};

// For callers without a screen (the command-line converter).
class TNoCursor final : public TScreenCursor {
public:
    void SetCursor(TCursor) override {}
};

} // namespace dorvek
