#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The desktop's screen saver as the session bus offers it: the service
// org.freedesktop.ScreenSaver, which desktops (and their portals) answer for
// their own saver and power saving. Its hold ends with UnInhibit, or when our
// connection to the bus closes, so a crash never leaves the screen awake.
class DBusScreenSaver {
public:
    // The application name and the reason are what the desktop shows the
    // user about the hold.
    DBusScreenSaver(std::string applicationName, std::string reason);
    ~DBusScreenSaver();
    DBusScreenSaver(const DBusScreenSaver&) = delete;
    DBusScreenSaver& operator=(const DBusScreenSaver&) = delete;

    // Asks the service for a hold; false when no session bus answers, no
    // service owns the name, or it refuses. Blocks for at most kCallTimeoutMs,
    // without running the event loop.
    bool inhibit();
    // Ends the hold taken by inhibit(), if any.
    void release();
    bool held() const { return cookie_.has_value(); }

    static constexpr int kCallTimeoutMs = 1000;

private:
    std::string applicationName_;
    std::string reason_;
    std::optional<std::uint32_t> cookie_; // the service's name for our hold
};

} // namespace platform
