#pragma once

#include <string_view>

#include "base/ShowOptions.h"
#include "base/ShowState.h"
#include "platform/DialogControls.h"
#include "platform/Platform.h"
#include "show/ShowStartSettings.h"

// The show settings and the current slide-show file while no show runs: how
// they pass between the profile store, a distribution file's header and the
// control panel, and how the current file is opened, classified and switched.
// Works on the main window's record through the panel's controls by number.
// Every failure is told to the user here; only switchShowFile hands a result
// back. The references are borrowed and outlive the controller.
class SettingsController : public ShowStartSettings {
public:
    SettingsController(ShowState& state, platform::DialogControls& panel, platform::Platform& services);

    // The presentation options the command line named, ranked above the
    // header's and the profile's for the life of the program. Give them
    // before loadSettings.
    void setCommandLineOptions(OptionTexts options) { commandLineOptions_ = std::move(options); }

    // Once at start: the settings from the profile (full mode) or from
    // "lumrest.dst" (restricted mode), then the current file opened. In full
    // mode a non-empty startShowFile is the current file in place of the
    // profile's, as if chosen with Browse: a distribution file's settings
    // then come from its header, and the profile keeps its path once it opens.
    // With tellOpenError false a current file that does not open is not told
    // (the command line has made the show this run plays).
    void loadSettings(std::string_view startShowFile = {}, bool tellOpenError = true);
    // Opens and classifies the slide-show file at path and shows it in the
    // panel, and settles the presentation options from the command line, its
    // header and the profile; never changes showPath or the three settings.
    // False when it could not be opened (the error has been shown).
    bool openShowFile(std::string_view path, bool tellOpenError = true);
    // Takes the three settings from a distribution file's header and shows them.
    void readFileSettings(std::string_view path);
    // Shows the three settings in the panel (a delay outside 0 to 999 becomes 5).
    void pushSettings();
    // Takes the settings from the panel, corrects the delay, stores them.
    void pullSettings() override;
    // Adopts the path typed in the panel as the current file. False (after the
    // open error was shown and the old path put back) when it cannot be opened.
    bool switchShowFile() override;

private:
    void resolveOptions(const std::string& path);

    ShowState& state_;
    platform::DialogControls& panel_;
    platform::Platform& services_;
    OptionTexts commandLineOptions_;
};
