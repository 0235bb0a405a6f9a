#pragma once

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

// The command line, lumaro [SHOW-FILE | FOLDER] with --help and --version,
// and Qt's standard options, which it sets aside for Qt.
// It is read before any window system is opened, so the answers and the
// errors need no display.
struct CommandLine {
    enum class Action {
        Run, // start (or hand path to the copy that runs)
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
};

// Reads argv[1..argc-1]; argv[0] is not looked at. Paths are taken as the
// bytes they are (a name need not be valid in any encoding). Asks the file
// system whether the argument is a folder or a regular file and touches
// nothing.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The place a path starts the program in: a folder is the working folder; a
// regular file is the show, in its folder. Otherwise nullopt, with a message
// that names the path in error.
std::optional<StartPlace> startPlaceOf(const std::string& path, std::string& error);
