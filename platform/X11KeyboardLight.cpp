#include "platform/X11KeyboardLight.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform {

namespace {
constexpr const char* kIndicatorName = "Scroll Lock";
constexpr const char* kXcbPlatform = "xcb";

::Display* qtDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String(kXcbPlatform))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
} // namespace

X11KeyboardLight::X11KeyboardLight()
    : display_(qtDisplay())
{
    checkExtension();
}

X11KeyboardLight::X11KeyboardLight(const std::string& displayName)
    : display_(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()))
    , ownsDisplay_(true)
{
    checkExtension();
}

X11KeyboardLight::~X11KeyboardLight()
{
    if (ownsDisplay_ && display_)
        XCloseDisplay(display_);
}

void X11KeyboardLight::checkExtension()
{
    if (!display_)
        return;
    int opcode = 0, event = 0, error = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor)) {
        if (ownsDisplay_)
            XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    indicator_ = XInternAtom(display_, kIndicatorName, False);
}

std::optional<bool> X11KeyboardLight::scrollLockLit() const
{
    if (!display_)
        return std::nullopt;
    Bool on = False;
    if (!XkbGetNamedIndicator(display_, indicator_, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

void X11KeyboardLight::pressScrollLock()
{
    const std::optional<bool> lit = scrollLockLit();
    if (!lit)
        return;
    XkbSetNamedIndicator(display_, indicator_, True, *lit ? False : True, False, nullptr);
    XFlush(display_);
}

} // namespace platform
