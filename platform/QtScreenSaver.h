#pragma once

#include <string>

#include "platform/DBusScreenSaver.h"
#include "platform/ScreenSaver.h"
#include "platform/X11ScreenSaver.h"

namespace platform {

// The screen kept awake by whichever holder the session has: the desktop's
// screen saver on the session bus where one answers, else, on X11, the X
// server's own saver and power saving. Where neither is there (a Wayland
// desktop without the bus service) the screen follows its own settings. A
// hold still taken when this object goes is released with it.
class QtScreenSaver : public ScreenSaver {
public:
    // The application name is what the desktop shows the user about the hold.
    explicit QtScreenSaver(const std::string& applicationName);
    ~QtScreenSaver() override;
    QtScreenSaver(const QtScreenSaver&) = delete;
    QtScreenSaver& operator=(const QtScreenSaver&) = delete;

    void inhibit() override;
    void release() override;

private:
    enum class Holder { None, SessionBus, XServer };

    DBusScreenSaver bus_;
    X11ScreenSaver server_;
    Holder holder_ = Holder::None; // who holds the screen awake now; None between holds
};

} // namespace platform
