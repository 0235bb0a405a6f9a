#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

class QWidget;

namespace platform {

class QtCursor;
class QtDisplay;
class QtEventPump;
class QtFileDialog;
class QtMessageBoxes;
class QtProfileStore;
class QtScreenSaver;
class X11KeyboardLight;

// Every platform service on Qt in one object, for main() and widget tests.
// Construct it after the QApplication and destroy it before; the references
// that services() hands out live as long as this object.
class QtPlatform {
public:
    struct Options {
        std::string boxCaption; // the caption of every message box, and the program's name to the desktop
        std::string profileFile; // empty: the per-user store; else an INI file of its own
    };

    explicit QtPlatform(const Options& options);
    ~QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    Platform services();

    // The owner of the file dialog, asked at each opening (the main window,
    // once it exists). Until set, the active window owns it.
    void setDialogParent(std::function<QWidget*()> parent);

    QtEventPump& pump() { return *pump_; }
    QtCursor& cursor() { return *cursor_; }
    X11KeyboardLight& light() { return *light_; }
    QtProfileStore& profile() { return *profile_; }
    QtScreenSaver& screenSaver() { return *screenSaver_; }

private:
    std::unique_ptr<QtEventPump> pump_;
    std::unique_ptr<QtCursor> cursor_;
    std::unique_ptr<X11KeyboardLight> light_;
    std::unique_ptr<QtDisplay> display_;
    std::unique_ptr<QtMessageBoxes> boxes_;
    std::unique_ptr<QtProfileStore> profile_;
    std::unique_ptr<QtFileDialog> fileDialog_;
    std::unique_ptr<QtScreenSaver> screenSaver_;
};

} // namespace platform
