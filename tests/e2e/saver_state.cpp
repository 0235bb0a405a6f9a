// Prints the X screen saver's state on $DISPLAY, as the screen-saver
// extension reports it: "on", "off" or "disabled". Exits 1 where there is no
// display or no extension. For the end-to-end scripts.
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int event = 0, error = 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    const bool known = info && XScreenSaverQueryExtension(display, &event, &error)
        && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    if (known) {
        const char* state = info->state == ScreenSaverOn ? "on"
            : info->state == ScreenSaverOff              ? "off"
                                                         : "disabled";
        std::printf("%s\n", state);
    }
    XFree(info);
    XCloseDisplay(display);
    return known ? 0 : 1;
}
