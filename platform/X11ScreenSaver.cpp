/*
 * Suspends the server's screen saver and switches DPMS off for the same period. The constructors
 * release the connection unless the server can suspend, suspend() notes what it changed, and
 * resume() undoes just that.
 */
#include "platform/X11ScreenSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {
// XScreenSaverSuspend came with version 1.1 of the extension.
constexpr int kSuspendMajor = 1;
constexpr int kSuspendMinor = 1;
} // namespace

X11ScreenSaver::X11ScreenSaver()
{
    checkExtension();
}

X11ScreenSaver::X11ScreenSaver(const std::string& displayName)
    : connection_(displayName)
{
    checkExtension();
}

X11ScreenSaver::~X11ScreenSaver()
{
    // Runs before connection_ is destroyed, so the display is still open for switching DPMS back
    // on.
    resume();
}

void X11ScreenSaver::checkExtension()
{
    ::Display* display = connection_.get();
    if (!display)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    // The version is asked for once the extension is known to exist: 1.0 is refused, 1.1 and 2.0
    // pass.
    const bool canSuspend = XScreenSaverQueryExtension(display, &event, &error)
        && XScreenSaverQueryVersion(display, &major, &minor)
        && (major > kSuspendMajor || (major == kSuspendMajor && minor >= kSuspendMinor));
    if (!canSuspend)
        connection_.release();
}

bool X11ScreenSaver::suspend()
{
    ::Display* display = connection_.get();
    if (!display)
        return false;
    // A second pass would find DPMS already off and clear powerSavingWasOn_, so resume() would
    // leave it off. The server also counts suspends, and resume() ends one.
    if (suspended_)
        return true;
    XScreenSaverSuspend(display, True);
    holdPowerSavingOff();
    XFlush(display);
    suspended_ = true;
    return true;
}

void X11ScreenSaver::holdPowerSavingOff()
{
    ::Display* display = connection_.get();
    int event = 0, error = 0;
    powerSavingWasOn_ = false;
    if (!DPMSQueryExtension(display, &event, &error) || !DPMSCapable(display))
        return;
    CARD16 level = 0;
    BOOL on = False;
    if (DPMSInfo(display, &level, &on) && on) {
        DPMSDisable(display);
        powerSavingWasOn_ = true;
    }
}

void X11ScreenSaver::resume()
{
    if (!suspended_)
        return;
    ::Display* display = connection_.get();
    if (powerSavingWasOn_)
        DPMSEnable(display);
    XScreenSaverSuspend(display, False);
    XFlush(display);
    suspended_ = false;
    powerSavingWasOn_ = false;
}

} // namespace platform
