#pragma once

// What the run loop asks of the main window that hosts it: the window's own
// visibility. Implemented by MainWindow; tests use a recording double.
class ShowHost {
public:
    virtual ~ShowHost() = default;
    virtual void hideMainWindow() = 0;
    // Shows the main window restored, then runs its activation step.
    virtual void restoreMainWindow() = 0;
};
