#include "picture/SlideViewer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>

#include "base/BoundedText.h"
#include "base/MessageText.h"
#include "platform/LineReader.h"
#include "res/Commands.h"

namespace {

constexpr const char* kFileOpenError = "%s:\nFile Open Error";
constexpr const char* kOutOfMemory = "%s:\nOut of memory reading image.";
constexpr const char* kBadPointer = "%s:\nAccess violation.  Bad pointer";
constexpr const char* kUnsupported = "%s:\nUnsupported image type.";
constexpr const char* kViewerIcon = ":/res/icon128.png";

constexpr int kPaletteDepth = 8; // displays this deep or shallower get reduced pictures and palettes
constexpr std::uint32_t kFewestPaletteColours = 3; // one or two colours need no palette
constexpr int kDither = 1;

} // namespace

SlideViewer::SlideViewer(const platform::Platform& platform, ImageLibrary& library)
    : display_(platform.display)
    , cursor_(platform.cursor)
    , boxes_(platform.boxes)
    , library_(library)
    , palette_(nullptr, PaletteDeleter { &library })
    , picture_(nullptr, DibDeleter { &library })
    , backdrop_(std::make_unique<BackdropWindow>())
    , imageWindow_(backdrop_.get())
    , fadeWindow_(backdrop_.get())
{
    setWindowTitle(kWindowTitle);
    setWindowIcon(QIcon(kViewerIcon));
    // Task bars and window lists name the show by it.
    backdrop_->setWindowTitle(kWindowTitle);
}

void SlideViewer::presentOn(const platform::Screen& screen)
{
    screenId_ = screen.id;
    // Drawings, which have no pixels of their own, are fitted to the show's
    // screen in its real pixels.
    library_.setScreenSize(screen.pixels.width, screen.pixels.height);
    library_.setDisplayProfile(display_.colourProfile(screen.id));
}

void SlideViewer::usePictureOptions(const ShowOptions& options)
{
    library_.setColourManagement(options.colourManagement);
    library_.setSmoothReduction(options.smooth);
}

platform::Screen SlideViewer::currentScreen() const
{
    return platform::screenOrPrimary(display_.screens(), screenId_);
}

bool SlideViewer::loadPicture(const char* path)
{
    const bool steppingBack = std::exchange(steppingBack_, false);
    // Only a regular file: a FIFO or a device must not hang the show.
    if (!platform::openRegularFile(path)) {
        showFailure(kFileOpenError, path);
        return false;
    }
    const platform::Screen screen = currentScreen();
    // Kept pictures stand for a file only on a display without palettes,
    // where a picture is shown as it was decoded.
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(path);
    std::optional<RecentSlides::Key> key;
    if (stamp && screen.depth > kPaletteDepth)
        key = RecentSlides::Key { path, *stamp, screen.pixels };
    DibPtr decoded(steppingBack && key ? recent_.take(*key) : nullptr, DibDeleter { &library_ });
    if (!decoded)
        decoded.reset(library_.readWatched(path, screen.pixels.width, screen.pixels.height, watch_));
    if (!decoded) {
        platform::showCursorUntilVisible(cursor_);
        reportImageError(path);
        platform::hideCursorUntilHidden(cursor_);
        return false;
    }
    retirePicture();
    picture_ = std::move(decoded);
    pictureKey_ = std::move(key);
    if (palette_) {
        imageWindow_.setPicture(nullptr, nullptr);
        palette_.reset();
    }
    picture_ = adaptToDisplay(std::move(picture_));
    return picture_ != nullptr;
}

void SlideViewer::beginPresentation()
{
    backdrop_->showCovering(currentScreen());
    // Black at once: no event loop runs while the first picture is decoded.
    backdrop_->repaint();
}

void SlideViewer::showPicture()
{
    if (!picture_)
        return;
    const platform::Screen screen = currentScreen();
    backdrop_->showCovering(screen);
    // Hidden first, so that the image window's paint (all of the screen) is
    // not clipped by it.
    fadeWindow_.finish();
    imageWindow_.setPicture(picture_.get(), palette_.get());
    imageWindow_.fitToDesktop(picture_.get(), screen);
    imageWindow_.show();
    // Painted before returning: the show does not run the event loop now.
    imageWindow_.paintNow();
}

void SlideViewer::beginFade()
{
    if (!picture_)
        return;
    const platform::Screen screen = currentScreen();
    backdrop_->showCovering(screen);
    imageWindow_.setPicture(picture_.get(), palette_.get());
    imageWindow_.fitToDesktop(picture_.get(), screen);
    fadeWindow_.begin(imageWindow_.frame(), imageWindow_.devicePlace(), screen);
}

void SlideViewer::paintFadeFrame(double share)
{
    if (fadeWindow_.isVisible())
        fadeWindow_.paintFrame(share);
}

void SlideViewer::stepBack()
{
    steppingBack_ = true;
}

void SlideViewer::endPresentation()
{
    releasePicture();
    recent_.clear();
    imageWindow_.setPicture(nullptr, nullptr);
    fadeWindow_.forget();
    backdrop_->hide();
    imageWindow_.hide();
}

void SlideViewer::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

DibPtr SlideViewer::adaptToDisplay(DibPtr picture)
{
    // Measured for every picture: the display may change between slides.
    const int depth = currentScreen().depth;
    if (depth > kPaletteDepth) {
        palette_.reset();
        return picture;
    }
    const std::uint32_t colours = picture->header.biClrUsed;
    if (colours == 0)
        return reduceToDisplay(std::move(picture), depth);
    if (colours >= kFewestPaletteColours)
        palette_ = makePalette(picture.get());
    else
        palette_.reset();
    return picture;
}

DibPtr SlideViewer::reduceToDisplay(DibPtr picture, int depth)
{
    const unsigned count = 1u << std::clamp(depth, 1, kPaletteDepth);
    PackedDib* reduced = library_.reduceDIB(picture.get(), count, kDither);
    if (!reduced) {
        palette_.reset();
        return DibPtr(nullptr, DibDeleter { &library_ });
    }
    palette_ = makePalette(reduced);
    if (reduced != picture.get())
        picture.reset(reduced);
    return picture;
}

PalettePtr SlideViewer::makePalette(const PackedDib* picture)
{
    return PalettePtr(library_.createDIBPalette(picture), PaletteDeleter { &library_ });
}

void SlideViewer::releasePicture()
{
    if (!picture_)
        return;
    imageWindow_.setPicture(nullptr, nullptr);
    picture_.reset();
    pictureKey_.reset();
}

void SlideViewer::retirePicture()
{
    if (!picture_)
        return;
    imageWindow_.setPicture(nullptr, nullptr);
    if (pictureKey_)
        recent_.keep(std::move(*pictureKey_), std::move(picture_));
    picture_.reset();
    pictureKey_.reset();
}

void SlideViewer::reportImageError(const char* path)
{
    switch (library_.lastError()) {
    case kImgLibOutOfMemory:
        showMessage(kOutOfMemory, path);
        break;
    case kImgLibBadArgument:
        showMessage(kBadPointer, path);
        break;
    case kImgLibUnsupported:
        showMessage(kUnsupported, path);
        break;
    default:
        break;
    }
}

void SlideViewer::showFailure(const char* format, const char* path)
{
    platform::showCursorUntilVisible(cursor_);
    showMessage(format, path);
    platform::hideCursorUntilHidden(cursor_);
}

void SlideViewer::showMessage(const char* format, const char* path)
{
    // Cut to a line's length, as every picture message is.
    boxes_.messageBox(LineText(fillMessage(format, { path })).str(), platform::mb::kOkStop);
}
