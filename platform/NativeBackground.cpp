#include "platform/NativeBackground.h"

#include <QtWidgets/QWidget>

#include <X11/Xlib.h>

#include "platform/X11Connection.h"

namespace platform {

void giveBlackNativeBackground(QWidget& window)
{
    const X11Connection connection;
    ::Display* display = connection.get();
    if (!display || !window.isWindow())
        return;
    const auto id = static_cast<::Window>(window.winId());
    XSetWindowBackground(display, id, BlackPixel(display, DefaultScreen(display)));
    // Qt shares the display: its next request would send this too, but the
    // window may be mapped by the window manager before Qt sends anything.
    XFlush(display);
}

} // namespace platform
