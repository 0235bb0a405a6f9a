#pragma once

#include "base/ShowOptions.h"
#include "picture/DecodeWatch.h"
#include "platform/Display.h"

// The slide viewer as the playback drives it. Implemented by SlideViewer;
// tests use a recording double.
class SlidePresenter {
public:
    virtual ~SlidePresenter() = default;
    // The screen the slides go on from the next showPicture, remembered by its
    // id: its size and depth are read afresh at every use, and should it go
    // away, the primary screen takes its place. The primary until told.
    virtual void presentOn(const platform::Screen& screen) = 0;
    // The show's options that decide how its pictures are decoded (colour
    // management, smooth reduction), for the pictures loaded from now on.
    virtual void usePictureOptions(const ShowOptions& /*options*/) { }
    // Decodes the picture at path (NUL-terminated, at most 259 bytes) and makes
    // it the current picture. False after the user was told why not; the
    // previous picture then stays as it was.
    virtual bool loadPicture(const char* path) = 0;
    // The next loadPicture is a step back to the slide before the one on the
    // screen, which the viewer may still hold; a presenter may ignore it.
    virtual void stepBack() { }
    // What the decodes of loadPicture wait through from now on (borrowed;
    // null: none). A decode the watch gives up on fails without a message.
    virtual void watchDecodes(DecodeWatch* /*watch*/) { }
    // The start of a show, before its first picture is decoded: covers the
    // screen with the black backdrop and gives it the keyboard, so that keys
    // typed from the Start on reach the show (the main window, hidden next,
    // can no longer take them). endPresentation takes the backdrop away.
    virtual void beginPresentation() = 0;
    // Puts the current picture on the screen, fitted and centred on the black
    // backdrop, painted before returning. Does nothing without a picture.
    // Ends a fade begun by beginFade: the picture then stands alone.
    virtual void showPicture() = 0;
    // A crossfade to the current picture, in steps the caller times: the
    // picture is prepared as showPicture would place it, and the first frame
    // (share 0: what the screen showed, the slide shown last in this show or
    // the bare backdrop) is painted before returning. Does nothing without a
    // picture.
    virtual void beginFade() = 0;
    // Paints the frame in which the new picture has that share (0 to 1) and
    // the slide shown last the rest, each pixel the mix of the two in
    // proportion, before returning. Only between beginFade and the
    // showPicture that ends the fade.
    virtual void paintFadeFrame(double share) = 0;
    // Releases the picture and hides the backdrop and the image window.
    virtual void endPresentation() = 0;
};
