#pragma once

namespace platform {

// Keeps the screen awake while a show runs: the screen saver and the
// display's power saving are held off from inhibit() until release().
class ScreenSaver {
public:
    virtual ~ScreenSaver() = default;
    // Holds the screen saver off. While it is held a second call changes
    // nothing: holds do not nest.
    virtual void inhibit() = 0;
    // Gives the screen saver back; does nothing while it is not held.
    virtual void release() = 0;
};

} // namespace platform
