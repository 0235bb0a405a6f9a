#pragma once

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
    // Decodes the picture at path (NUL-terminated, at most 259 bytes) and makes
    // it the current picture. False after the user was told why not; the
    // previous picture then stays as it was.
    virtual bool loadPicture(const char* path) = 0;
    // The start of a show, before its first picture is decoded: covers the
    // screen with the black backdrop and gives it the keyboard, so that keys
    // typed from the Start on reach the show (the main window, hidden next,
    // can no longer take them). endPresentation takes the backdrop away.
    virtual void beginPresentation() = 0;
    // Puts the current picture on the screen, fitted and centred on the black
    // backdrop, painted before returning. Does nothing without a picture.
    virtual void showPicture() = 0;
    // Releases the picture and hides the backdrop and the image window.
    virtual void endPresentation() = 0;
};
