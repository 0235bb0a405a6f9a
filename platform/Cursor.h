#pragma once

namespace platform {

// The mouse cursor's display count. The cursor is blank exactly while the
// count is negative.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    // Raises (show) or lowers (hide) the display count by one and returns the
    // new count.
    virtual int showCursor(bool show) = 0;
};

// Calls showCursor(true) until the count is zero or more (at least once).
void showCursorUntilVisible(CursorControl& cursor);
// Calls showCursor(false) until the count is negative (at least once).
void hideCursorUntilHidden(CursorControl& cursor);

} // namespace platform
