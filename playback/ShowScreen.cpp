#include "playback/ShowScreen.h"

ShowScreen::ShowScreen(const platform::Display& display, SlidePresenter& viewer, Caption& caption)
    : display_(display)
    , viewer_(viewer)
    , caption_(caption)
{ }

void ShowScreen::choose(const platform::Rect& mainWindowFrame)
{
    presentOn(platform::screenUnderCentre(display_.screens(), mainWindowFrame));
}

void ShowScreen::presentOn(const platform::Screen& screen)
{
    screen_ = screen;
    viewer_.presentOn(screen);
    placeCaption();
}

void ShowScreen::showPicture()
{
    // A screen whose size changed is taken as it is now, too.
    const platform::Screen now = platform::screenOrPrimary(display_.screens(), screen_.id);
    if (!(now == screen_))
        presentOn(now);
    viewer_.showPicture();
}

// Centred horizontally on the screen, standing on its bottom edge; in
// logical pixels from the screen's top-left corner, where the backdrop is.
void ShowScreen::placeCaption()
{
    const platform::Size client = caption_.clientSize();
    const platform::Rect& area = screen_.geometry;
    caption_.moveAndHide((area.width() - client.width) / 2, area.height() - client.height);
}
