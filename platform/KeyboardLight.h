#pragma once

namespace platform {

// The keyboard's Scroll Lock light, used as the pause indicator.
class KeyboardLight {
public:
    virtual ~KeyboardLight() = default;
    // Toggles the Scroll Lock indicator where the display server allows it;
    // does nothing elsewhere.
    virtual void pressScrollLock() = 0;
};

} // namespace platform
