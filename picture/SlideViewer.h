#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "picture/BackdropWindow.h"
#include "picture/FadeWindow.h"
#include "picture/ImageLibrary.h"
#include "picture/ImageWindow.h"
#include "picture/RecentSlides.h"
#include "picture/SlidePresenter.h"
#include "platform/Platform.h"

// The slide viewer: holds the current picture and its palette and puts them
// on the screen through the backdrop and the image window it owns.
//
// The viewer is itself a top-level widget that is never shown; a close
// request only hides it. It owns the backdrop (a top-level widget) and, as
// the backdrop's child, the image window; both are created hidden. The
// picture belongs to the viewer and is released with the library's dibFree,
// the palette with its deletePalette; the image window only borrows them and
// is cleared before either is released. The palette may outlive the picture
// (endPresentation keeps it until the next load or the viewer's end). The
// pictures of the last slides replaced stay with the viewer too (see
// stepBack), until the show ends.
//
// The platform services and the library are borrowed and must outlive the
// viewer.
class SlideViewer : public QWidget, public SlidePresenter {
public:
    SlideViewer(const platform::Platform& platform, ImageLibrary& library);

    // The depth the picture is adapted to, the rectangle it is fitted to and
    // the area the backdrop covers are those of this screen, the primary's
    // before the first call and whenever the screen has gone away. The
    // library is told the screen's size in device pixels, for drawings.
    void presentOn(const platform::Screen& screen) override;
    void usePictureOptions(const ShowOptions& options) override;
    // Checks that path names a regular file that can be opened for reading,
    // decodes it fitted to the screen (ReadFileIntoFittedDIB: a picture
    // larger than the screen comes out as the screen shows it) and adapts it
    // to the display's colours. False after telling
    // the user why not (no message for library codes other than out of
    // memory, bad pointer and unsupported type): picture, palette and image
    // window are then as they were. False too, without a message, when the
    // colour reduction fails: the new picture is then released and the
    // viewer holds neither picture nor palette. Failure messages make the
    // cursor visible while they are up and leave it hidden.
    bool loadPicture(const char* path) override;
    // The next loadPicture steps back to a slide shown a moment ago: when the
    // viewer still keeps that slide's picture and the file is unchanged (the
    // same size and modification time), the picture is shown without being
    // decoded again. The file is opened all the same.
    void stepBack() override;
    void watchDecodes(DecodeWatch* watch) override { watch_ = watch; }
    void beginPresentation() override;
    // After a fade, the image window takes the screen over from the fade
    // window in the same paint.
    void showPicture() override;
    // The fade's frames are painted by the fade window, above the image
    // window, from copies of the slides as they are on the screen (see
    // FadeWindow); the image window takes over at showPicture.
    void beginFade() override;
    void paintFadeFrame(double share) override;
    void endPresentation() override;

    // The backdrop, for a window that must stand above the picture during a
    // show (the caption bar attaches to it as a child widget). The viewer
    // holds such a widget only while it is attached: one still attached when
    // the viewer goes is given back by the backdrop (see BackdropWindow).
    QWidget* backdropWidget() const { return backdrop_.get(); }
    // Told when the window manager asks to close the backdrop: a show window
    // is never closed, and such a request is the user's stop.
    void setCloseRequestHandler(std::function<void()> handler)
    {
        backdrop_->setCloseHandler(std::move(handler));
    }
    const ImageWindow& imageWindow() const { return imageWindow_; }
    const FadeWindow& fadeWindow() const { return fadeWindow_; }
    const PackedDib* picture() const { return picture_.get(); }
    const platform::Palette* palette() const { return palette_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    platform::Screen currentScreen() const;
    DibPtr adaptToDisplay(DibPtr picture);
    DibPtr reduceToDisplay(DibPtr picture, int depth);
    PalettePtr makePalette(const PackedDib* picture);
    void releasePicture();
    // Releases the picture, or keeps it among the recent slides when it may
    // stand for its file again.
    void retirePicture();
    void reportImageError(const char* path);
    void showFailure(const char* format, const char* path);
    void showMessage(const char* format, const char* path);

    platform::Display& display_;
    platform::CursorControl& cursor_;
    platform::MessageBoxes& boxes_;
    ImageLibrary& library_;
    DecodeWatch* watch_ = nullptr;
    // Declared so that they go in this order: the fade window, the image
    // window, the backdrop, the picture, the kept pictures, the palette.
    PalettePtr palette_;
    RecentSlides recent_;
    DibPtr picture_;
    std::optional<RecentSlides::Key> pictureKey_; // what picture_ was made from, when it may be kept
    bool steppingBack_ = false;
    int screenId_ = -1; // none: the primary
    std::unique_ptr<BackdropWindow> backdrop_;
    ImageWindow imageWindow_; // a child of the backdrop
    FadeWindow fadeWindow_; // a child of the backdrop, above the image window
};
