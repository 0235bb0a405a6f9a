#pragma once

#include <optional>
#include <string>

#include "platform/KeyboardLight.h"
#include "platform/X11Connection.h"

namespace platform {

// The Scroll Lock light through the X keyboard extension's named indicator
// "Scroll Lock". Where there is no X display (Qt's offscreen or Wayland
// platforms) or the server lacks the extension, every call does nothing.
class X11KeyboardLight : public KeyboardLight {
public:
    // The display Qt itself uses, when the application runs on X11 (xcb).
    X11KeyboardLight();
    // A connection of its own to the named display ("" for $DISPLAY), closed
    // with this object.
    explicit X11KeyboardLight(const std::string& displayName);
    ~X11KeyboardLight() override;
    X11KeyboardLight(const X11KeyboardLight&) = delete;
    X11KeyboardLight& operator=(const X11KeyboardLight&) = delete;

    void pressScrollLock() override;
    // Whether the light is on; nothing where it cannot be read.
    std::optional<bool> scrollLockLit() const;
    bool available() const { return connection_.get() != nullptr; }

private:
    void checkExtension();

    X11Connection connection_; // emptied when the server lacks the extension
    unsigned long indicator_ = 0; // the atom naming the indicator
};

} // namespace platform
