#pragma once

#include <QtWidgets/QWidget>

#include "platform/Display.h"

// The black backdrop of a show: one frameless top-level widget that covers
// the show's screen. The image window and, during a show, the caption bar
// are its child widgets, so they always stand above it without any help from
// the window manager; their positions are relative to the backdrop, which is
// the desktop rectangle. Created hidden; shown and hidden by the slide viewer.
//
// Windows attached to the backdrop belong to others: a child still attached
// when the backdrop goes is given back, hidden and top-level, instead of
// being destroyed with it. A child the backdrop's owner made goes first.
class BackdropWindow : public QWidget {
public:
    BackdropWindow();
    ~BackdropWindow() override;

    // Places the backdrop over the screen, shows it and activates it. Where a
    // client cannot place its windows (Wayland) it is shown full screen on
    // that screen instead.
    void showCovering(const platform::Screen& screen);

protected:
    void paintEvent(QPaintEvent* event) override;
};
