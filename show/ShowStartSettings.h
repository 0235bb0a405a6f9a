#pragma once

// What the run loop asks of the settings at the start of a show, before it
// opens the file. Implemented by SettingsController; tests use a recording
// double.
class ShowStartSettings {
public:
    virtual ~ShowStartSettings() = default;
    // Takes the settings from the panel, corrects the delay, stores them.
    virtual void pullSettings() = 0;
    // Adopts the path in the panel as the current file; false (after telling
    // the user) when it cannot be opened.
    virtual bool switchShowFile() = 0;
};
