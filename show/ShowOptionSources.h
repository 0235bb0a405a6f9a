#pragma once

#include <string>

#include "base/ShowOptions.h"
#include "platform/ProfileStore.h"

// Where the presentation options come from besides the command line, and the
// one rule that ranks the sources: command line over a distribution file's
// header over the profile over the defaults. Nothing here talks to the user.

// The options the profile's section "Settings" names. A key whose value is
// empty names nothing, as an empty "delay=" names no delay.
OptionTexts profileOptionTexts(platform::ProfileStore& profile);

// The options the header of the distribution file at path names (section
// "Settings", keys matched without regard to case, the first occurrence
// counting), read by the same INI reader as the delay. path as
// showformat::headerPath takes it.
OptionTexts headerOptionTexts(const std::string& path);

// The options in force. In restricted mode the profile does not count and an
// option the header names holds as its delay does: the command line sets only
// those the header leaves out. A text that does not parse leaves the option
// as the sources below it set it.
ShowOptions resolveShowOptions(
    const OptionTexts& profile, const OptionTexts& header, const OptionTexts& commandLine, bool restricted);
