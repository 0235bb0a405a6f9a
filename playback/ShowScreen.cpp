#include "playback/ShowScreen.h"

ShowScreen::ShowScreen(const platform::Display& display, SlidePresenter& viewer, Caption& caption,
    const CaptionSize& captionSize)
    : display_(display)
    , viewer_(viewer)
    , caption_(caption)
    , captionSize_(captionSize)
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
    followScreen();
    viewer_.showPicture();
}

void ShowScreen::beginFade()
{
    followScreen();
    viewer_.beginFade();
}

// A screen whose size changed is taken as it is now, too.
void ShowScreen::followScreen()
{
    const platform::Screen now = platform::screenOrPrimary(display_.screens(), screen_.id);
    if (!(now == screen_))
        presentOn(now);
}

// Centred horizontally on the screen, standing on its bottom edge; in
// logical pixels from the screen's top-left corner, where the backdrop is.
void ShowScreen::placeCaption()
{
    caption_.fitText(captionSize_, { screen_.geometry.width(), screen_.geometry.height() });
    const platform::Size client = caption_.clientSize();
    const platform::Rect& area = screen_.geometry;
    caption_.moveAndHide((area.width() - client.width) / 2, area.height() - client.height);
}
