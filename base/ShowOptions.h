#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/SlideLook.h"

// The presentation options: the show's choices beyond delay, loop and display
// name. Every option is one row of one table and is named the same way by
// every source that can set it: "--NAME" on the command line, key NAME in the
// profile's section "Settings" and in a distribution file's header. The
// default of every option is the program's behaviour without it, so a store
// or a header that never names an option plays as it always did.
//
// To add an option: a field here, one row in ShowOptions.cpp (its name, its
// help line, whether it takes a value, how its text reads and is written).
// The command line, the profile, the header and the writer take it from there.

struct ShowOptions {
    bool shuffle = false; // each pass plays every picture line once, in a new random order
    bool reread = false; // a looping show reads its file or folder again at each pass end
    std::uint32_t fadeMs = kNoFade; // milliseconds of crossfade from slide to slide; 0 cuts
    CaptionParts captionParts = kDefaultCaptionParts; // what the caption says of each slide
    CaptionSize captionSize {}; // how large it says it
    // Pictures with a colour profile are shown in the screen's colours
    // (untagged and sRGB pictures are shown as stored either way).
    bool colourManagement = true;
    // Pictures larger than the screen are reduced by area averaging, not by
    // keeping every so many pixels.
    bool smooth = false;
    bool clicker = false; // Page Down and Page Up act as Enter and Backspace during a show
    // The longest a picture may take to decode, in seconds (1 to 3600); a
    // slower one is given up as unsupported.
    int decodeLimit = 20;

    bool operator==(const ShowOptions&) const = default;
};

struct ShowOptionRow {
    std::string_view name; // command line "--name", profile and header key "name"
    std::string_view help; // one sentence for --help
    // A switch is set by "--name" alone, which reads as the text "1"; other
    // options take a value ("--name VALUE").
    bool isSwitch;
    // Takes the option's text into options. False, options untouched, when
    // the text is no value of this option.
    bool (*parse)(std::string_view text, ShowOptions& options);
    // The option's value in options as text, which parse reads back.
    std::string (*write)(const ShowOptions& options);
};

// Every row, in the order --help lists them and the writer writes them.
std::span<const ShowOptionRow> showOptionRows();

// The row of an option name (exact; sources that match keys without regard
// to case look up by the table's own spelling); null when none.
const ShowOptionRow* findShowOption(std::string_view name);

// Whether options holds the row's default value.
bool holdsDefault(const ShowOptionRow& row, const ShowOptions& options);

// The options one source names, as text: only those it names, in any order.
// A source that names an option twice counts with the last text.
struct OptionText {
    std::string name;
    std::string text;
};
using OptionTexts = std::vector<OptionText>;

// The text a source gives for name; nullopt when it names none.
std::optional<std::string> textOf(const OptionTexts& texts, std::string_view name);

// Takes every text of texts that parses over options; the others leave their
// option as it was. Returns the names whose text did not parse, in order.
std::vector<std::string> applyOptionTexts(const OptionTexts& texts, ShowOptions& options);
