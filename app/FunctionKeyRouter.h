#pragma once

#include "platform/Message.h"

// Turns the releases of F2 and F8 into the commands Create Distribution File
// and Start, wherever the keyboard focus is among the program's windows.
//
// Only a plain release (kKeyUp) is routed: with Alt held it arrives as
// kSysKeyUp and does nothing. Shift and Ctrl are not looked at. A release is
// routed only when its own press was seen while none of the program's pumps
// ran, so the release of the F8 press that has just stopped a show does not
// start it again. Keys seen while a pump runs are never routed. A held key's
// repeats change nothing: the repeated presses that follow the F8 press that
// stopped a show must not arm its release.
class FunctionKeyRouter {
public:
    // Called for every key message the application takes from its queue;
    // repeat marks the window system's repeats of a held key; pumpActive
    // tells whether a program pump (a show, the About box) runs. Returns the
    // command to post to the main window, or kNoCommand.
    int route(const platform::Message& key, bool repeat, bool pumpActive);

private:
    struct Armed {
        bool f2 = false;
        bool f8 = false;
    };
    Armed armed_;
};
