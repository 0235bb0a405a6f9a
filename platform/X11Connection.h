#pragma once

#include <string>

// Xlib's display handle, kept out of this header's users.
struct _XDisplay;

namespace platform {

// A display for the X11 services: either the one Qt itself uses, borrowed
// while the application runs on X11 (xcb) and never closed here, or a
// connection of its own to a named display, closed with this object or by
// release(). Empty where there is no X display (Qt's offscreen or Wayland
// platforms) or the connection failed.
class X11Connection {
public:
    // Qt's own display, or none when Qt does not run on X11.
    X11Connection();
    // A connection of its own to the named display ("" for $DISPLAY).
    explicit X11Connection(const std::string& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // The display, or null; valid until release() or the end of this object.
    _XDisplay* get() const { return display_; }
    // Gives the display up (closing it when it is our own); get() is null after.
    void release();

private:
    _XDisplay* display_ = nullptr;
    bool ownsDisplay_ = false;
};

} // namespace platform
