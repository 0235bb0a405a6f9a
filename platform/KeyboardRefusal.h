#pragma once

class QWidget;

namespace platform {

// Makes a top-level widget a window that never takes the keyboard, in the
// window system's own terms as well as Qt's: Qt::WindowDoesNotAcceptFocus,
// and on X11 no WM_TAKE_FOCUS protocol either. Qt clears the input hint for
// that flag but still offers WM_TAKE_FOCUS, which tells a window manager that
// the program hands the window the keyboard itself: a manager then activates
// the window when it maps, and may lower a full-screen window of the program
// below its panels for it. Without the protocol the window is one that
// "never expects keyboard input", which managers leave alone.
// Creates the native window: call once the other window flags are final (a
// later flag change makes a new native window without the mark) and before
// the window is shown.
void refuseKeyboard(QWidget& window);

} // namespace platform
