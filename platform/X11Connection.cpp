/*
 * The display is chosen once, at construction, together with whether it must be closed. The
 * destructor and early callers share release(), which nulls the handle, so a second call does
 * nothing.
 */
#include "platform/X11Connection.h"

#include <QtGui/QGuiApplication>

#include <X11/Xlib.h>

namespace platform {

namespace {
constexpr const char* kXcbPlatform = "xcb";

::Display* qtDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String(kXcbPlatform))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
} // namespace

X11Connection::X11Connection()
    : display_(qtDisplay())
{ }

X11Connection::X11Connection(const std::string& displayName)
    : display_(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()))
    , ownsDisplay_(true)
{ }

X11Connection::~X11Connection()
{
    release();
}

void X11Connection::release()
{
    // A borrowed display is just forgotten, because Qt goes on using it.
    if (ownsDisplay_ && display_)
        XCloseDisplay(display_);
    display_ = nullptr;
}

} // namespace platform
