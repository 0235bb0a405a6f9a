#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "platform/Display.h"

// The black backdrop of a show: one frameless top-level widget in the window
// manager's full-screen state on the show's screen, so that it stands above
// panels and task bars. The image window and, during a show, the caption bar
// are its child widgets, so they always stand above it without any help from
// the window manager; their positions are relative to the backdrop, which is
// the desktop rectangle. Created hidden; shown and hidden by the slide viewer.
//
// It is black from the moment it is mapped: the window system paints its
// background before the program paints anything.
//
// A close request (the window manager's close, Alt+F4) is refused: the
// program ends only through the main window. The close handler, when set, is
// told of the request instead.
//
// Windows attached to the backdrop belong to others: a child still attached
// when the backdrop goes is given back, hidden and top-level, instead of
// being destroyed with it. A child the backdrop's owner made goes first.
class BackdropWindow : public QWidget {
public:
    BackdropWindow();
    ~BackdropWindow() override;

    // Shows the backdrop full screen on that screen and activates it. Placed
    // over the screen first, so that it covers the screen also where a window
    // manager ignores the full-screen request or there is none. Shown on the
    // screen it already covers, it is only raised and activated.
    void showCovering(const platform::Screen& screen);
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeFullScreen(const platform::Screen& screen);

    std::function<void()> closeHandler_;
    platform::Rect covered_; // the screen's area while shown
};
