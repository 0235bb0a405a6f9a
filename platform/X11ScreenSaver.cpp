#include "platform/X11ScreenSaver.h"

#include <QtGui/QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {
constexpr const char* kXcbPlatform = "xcb";
// XScreenSaverSuspend came with version 1.1 of the extension.
constexpr int kSuspendMajor = 1;
constexpr int kSuspendMinor = 1;

::Display* qtDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String(kXcbPlatform))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
} // namespace

X11ScreenSaver::X11ScreenSaver()
    : display_(qtDisplay())
{
    checkExtension();
}

X11ScreenSaver::X11ScreenSaver(const std::string& displayName)
    : display_(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()))
    , ownsDisplay_(true)
{
    checkExtension();
}

X11ScreenSaver::~X11ScreenSaver()
{
    resume();
    if (ownsDisplay_ && display_)
        XCloseDisplay(display_);
}

void X11ScreenSaver::checkExtension()
{
    if (!display_)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool canSuspend = XScreenSaverQueryExtension(display_, &event, &error)
        && XScreenSaverQueryVersion(display_, &major, &minor)
        && (major > kSuspendMajor || (major == kSuspendMajor && minor >= kSuspendMinor));
    if (canSuspend)
        return;
    if (ownsDisplay_)
        XCloseDisplay(display_);
    display_ = nullptr;
}

bool X11ScreenSaver::suspend()
{
    if (!display_)
        return false;
    if (suspended_)
        return true;
    XScreenSaverSuspend(display_, True);
    holdPowerSavingOff();
    XFlush(display_);
    suspended_ = true;
    return true;
}

void X11ScreenSaver::holdPowerSavingOff()
{
    int event = 0, error = 0;
    powerSavingWasOn_ = false;
    if (!DPMSQueryExtension(display_, &event, &error) || !DPMSCapable(display_))
        return;
    CARD16 level = 0;
    BOOL on = False;
    if (DPMSInfo(display_, &level, &on) && on) {
        DPMSDisable(display_);
        powerSavingWasOn_ = true;
    }
}

void X11ScreenSaver::resume()
{
    if (!suspended_)
        return;
    if (powerSavingWasOn_)
        DPMSEnable(display_);
    XScreenSaverSuspend(display_, False);
    XFlush(display_);
    suspended_ = false;
    powerSavingWasOn_ = false;
}

} // namespace platform
