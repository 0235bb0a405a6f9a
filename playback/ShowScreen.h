#pragma once

#include "base/SlideLook.h"
#include "picture/SlidePresenter.h"
#include "platform/Display.h"
#include "playback/Caption.h"

// The screen a show plays on, and the caption bar's place on it.
//
// At the start of a show it is the screen under the main window's centre
// (the primary when that is no screen or more than one); the slide viewer
// covers it and fits every picture to it, and the caption bar stands at its
// bottom centre, sized for that screen as the look's caption size asks. The
// wait between slides shows each slide through this
// object, which first checks that the screen is still there: when it has
// gone (a projector unplugged), the show moves to the primary screen as that
// slide goes up, the caption bar placed anew. A screen added during a show
// changes nothing.
//
// Every reference is borrowed and must outlive the object.
class ShowScreen : public SlidePresenter {
public:
    // captionSize is read at every placing of the bar.
    ShowScreen(const platform::Display& display, SlidePresenter& viewer, Caption& caption,
        const CaptionSize& captionSize);

    // The start of a show: chooses the screen for the main window's frame
    // (logical desktop coordinates) and places the caption bar on it, hidden.
    void choose(const platform::Rect& mainWindowFrame);
    const platform::Screen& screen() const { return screen_; }

    // The show goes on that screen: the viewer is told and the caption bar
    // placed at its bottom centre, hidden.
    void presentOn(const platform::Screen& screen) override;
    bool loadPicture(const char* path) override { return viewer_.loadPicture(path); }
    void beginPresentation() override { viewer_.beginPresentation(); }
    // Follows the screen to the primary when it has gone (and takes it as it
    // is now when its size or ratio changed), then shows the slide.
    void showPicture() override;
    // Follows the screen as showPicture does, then begins the fade there.
    void beginFade() override;
    void paintFadeFrame(double share) override { viewer_.paintFadeFrame(share); }
    void endPresentation() override { viewer_.endPresentation(); }

private:
    void followScreen();
    void placeCaption();

    const platform::Display& display_;
    SlidePresenter& viewer_;
    Caption& caption_;
    const CaptionSize& captionSize_;
    platform::Screen screen_;
};
