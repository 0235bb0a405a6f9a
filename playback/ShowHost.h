#pragma once

// What the run loop asks of the main window that hosts it: the settings and
// file operations it calls at the start of a show, and the window's own
// visibility. Implemented by MainWindow; tests use a recording double.
class ShowHost {
public:
    virtual ~ShowHost() = default;
    // Takes the settings from the panel, corrects the delay, stores them.
    virtual void pullSettings() = 0;
    // Adopts the path in the panel as the current file; false (after telling
    // the user) when it cannot be opened.
    virtual bool switchShowFile() = 0;
    virtual void hideMainWindow() = 0;
    // Shows the main window restored, then runs its activation step.
    virtual void restoreMainWindow() = 0;
};
