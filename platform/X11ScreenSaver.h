#pragma once

#include <string>

#include "platform/X11Connection.h"

namespace platform {

// The X server's own screen saver and display power saving: the screen-saver
// extension's suspend (version 1.1 and later) holds the saver off, and DPMS,
// when it is on, is switched off for the hold and on again after it. The
// server ends a suspend when our connection closes; DPMS is switched back
// only by resume(), so keep the hold short of the object's life. Where there
// is no X display (Qt's offscreen or Wayland platforms) every call does nothing.
class X11ScreenSaver {
public:
    // The display Qt itself uses, when the application runs on X11 (xcb).
    X11ScreenSaver();
    // A connection of its own to the named display ("" for $DISPLAY), closed
    // with this object.
    explicit X11ScreenSaver(const std::string& displayName);
    ~X11ScreenSaver();
    X11ScreenSaver(const X11ScreenSaver&) = delete;
    X11ScreenSaver& operator=(const X11ScreenSaver&) = delete;

    // Holds the saver off; false when the server offers no suspend.
    bool suspend();
    // Ends the hold taken by suspend(), if any.
    void resume();
    bool suspended() const { return suspended_; }
    bool available() const { return connection_.get() != nullptr; }

private:
    void checkExtension();
    void holdPowerSavingOff();

    X11Connection connection_; // emptied when the server offers no suspend
    bool suspended_ = false;
    bool powerSavingWasOn_ = false; // DPMS was on at suspend(), so resume() turns it on again
};

} // namespace platform
