#pragma once

#include "platform/Display.h"

// What the run loop asks of the main window that hosts it: the window's own
// visibility. Implemented by MainWindow; tests use a recording double.
class ShowHost {
public:
    virtual ~ShowHost() = default;
    // The main window's frame in logical desktop coordinates, which tells the
    // show's screen. Where the window system keeps a window's position from
    // its client (Wayland), the area of the screen it reports the window on.
    virtual platform::Rect mainWindowFrame() const = 0;
    virtual void hideMainWindow() = 0;
    // Shows the main window restored where it was, or centred on the primary
    // screen when no screen holds its centre any longer, then runs its
    // activation step.
    virtual void restoreMainWindow() = 0;
};
