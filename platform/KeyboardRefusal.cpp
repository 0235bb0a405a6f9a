#include "platform/KeyboardRefusal.h"

#include <span>
#include <vector>

#include <QtWidgets/QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/X11Connection.h"

namespace platform {

namespace {

void dropTakeFocus(::Display* display, ::Window window)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return;
    const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
    std::vector<Atom> kept;
    for (const Atom protocol : std::span(protocols, static_cast<std::size_t>(count))) {
        if (protocol != takeFocus)
            kept.push_back(protocol);
    }
    XFree(protocols);
    XSetWMProtocols(display, window, kept.data(), static_cast<int>(kept.size()));
}

} // namespace

void refuseKeyboard(QWidget& window)
{
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    const X11Connection connection;
    ::Display* display = connection.get();
    if (!display || !window.isWindow())
        return;
    dropTakeFocus(display, static_cast<::Window>(window.winId()));
    // Qt shares the display, and the window manager reads the protocols
    // when the window maps, which Qt may ask for before it sends anything.
    XFlush(display);
}

} // namespace platform
