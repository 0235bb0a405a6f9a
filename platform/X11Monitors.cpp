/*
 * Asks RandR for the root window's active monitors and copies them into rectangles, over a
 * borrowed connection that lasts for the call.
 */
#include "platform/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/X11Connection.h"

namespace platform {

std::vector<Rect> x11MonitorPixels()
{
    const X11Connection connection;
    ::Display* display = connection.get();
    if (!display)
        return {};
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return {};
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    std::vector<Rect> rects;
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors[i];
        // Rect takes edges, not a size: 1920 x 1080 at (1920, 0) becomes { 1920, 0, 3840, 1080 }.
        rects.push_back({ monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height });
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    return rects;
}

} // namespace platform
