#pragma once

#include <string>

#include "platform/MessageBox.h"

namespace platform {

class QtEventPump;

// Modal QMessageBoxes, owned by the application's active window (so a box
// stands above a running show) or by none when no window is active. A box
// over a full-screen window (the show's backdrop) leaves it the keyboard, so
// that the window manager keeps it above its panels, and takes the keys typed
// at it.
//
// The flags are read as the program writes them: the low four bits pick the
// buttons (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No), the next four the
// icon (1 stop, 2 question, 3 exclamation, 4 information). The answer is the
// button pressed (OK 1, Cancel 2, Yes 6, No 7), the first button being the
// default, which Enter presses. A Yes/No box takes an explicit answer: it
// offers no close box, and Esc and a close request do nothing. On the other
// boxes Esc or the close box answer the escape button (Cancel where there is
// one, else OK). The text is always plain.
class QtMessageBoxes : public MessageBoxes {
public:
    // The pump, if any, is borrowed: while a box is up its keys reach the box
    // even when a pump of the program is active.
    explicit QtMessageBoxes(std::string caption, QtEventPump* pump = nullptr);

    int messageBox(const std::string& text, unsigned flags) override;

private:
    std::string caption_;
    QtEventPump* pump_;
};

} // namespace platform
