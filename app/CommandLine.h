#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ShowOptions.h"

// Where a start puts the program: the working folder it runs in and, in full
// mode, the show it opens in place of the profile's.
struct StartPlace {
    std::string folder; // absolute; empty: the folder the process was started in
    std::string showFile; // absolute; empty: the profile's show
};

// What --play asks for: a show started at once, as F8 starts it.
struct PlayRequest {
    bool play = false; // --play, -p
    bool exitAfter = false; // --exit: the program ends with the show
    // The pictures and folders of a show made for this run, as given ("-":
    // the paths standard input lists); empty: the current show is played.
    std::vector<std::string> sources;
    bool recursive = false; // --recursive: a folder's subfolders too
    bool nulSeparated = false; // --null: standard input's paths end with NUL
};

// The command line, lumaro [SHOW-FILE | FOLDER] or lumaro --play [PICTURE... |
// FOLDER... | -], a remote step for a running copy, with --help and --version,
// and Qt's standard options, which it sets aside for Qt.
// It is read before any window system is opened, so the answers and the
// errors need no display.
struct CommandLine {
    enum class Action {
        Run, // start (or hand path to the copy that runs)
        SendStep, // hand remoteStep to the copy that runs, and end
        PrintHelp, // text goes to standard output, status 0
        PrintVersion, // text goes to standard output, status 0
        Fail, // text goes to standard error, status kUsageErrorStatus
    };
    static constexpr int kUsageErrorStatus = 2;

    Action action = Action::Run;
    std::string text;
    // The argument made absolute, for a copy that already runs (whose working
    // folder is another); empty when none was given.
    std::string path;
    StartPlace place;
    // The presentation options named (valid texts, in the table's order).
    OptionTexts options;
    // Qt's own options, for QApplication (see app/QtOptions.h).
    std::vector<std::string> qtArguments;
    PlayRequest play;
    // --delay: milliseconds each slide stays, under a second allowed; -1 none.
    int delayMs = -1;
    // SendStep: "next", "previous", "pause" or "stop".
    std::string remoteStep;
};

// Whether a decoder reads the file at path, by its content.
using PictureTest = std::function<bool(const std::string& path)>;

// Reads argv[1..argc-1]; argv[0] is not looked at. Paths are taken as the
// bytes they are (a name need not be valid in any encoding). Asks the file
// system whether the argument is a folder or a regular file and touches
// nothing.
// With --play, one regular file is a picture when isPicture says so (it is
// played alone), else a show file; without isPicture every file is a show file.
CommandLine parseCommandLine(int argc, const char* const* argv, const PictureTest& isPicture = {});

// A delay in seconds as the command line writes it ("5", "0.5", "1.25"):
// milliseconds, 0 to 999 seconds; nullopt for anything else.
std::optional<int> commandLineDelayMs(const std::string& text);

// The place a path starts the program in: a folder is the working folder; a
// regular file is the show, in its folder. Otherwise nullopt, with a message
// that names the path in error.
std::optional<StartPlace> startPlaceOf(const std::string& path, std::string& error);
