/*
 * Checks when the viewer's backdrop and image window are painted, shown, hidden and emptied over
 * the course of a show. A test loads a picture, calls showPicture and looks at the screen or at a
 * count of paint events, and runs the event loop only where it says so, since that is what
 * separates painting at once from painting later. Loading the next picture empties the image
 * window but leaves the old slide visible until the next showPicture. endPresentation lets go of
 * the picture and hides both windows.
 */
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Qt drops the filter by itself when the counter is destroyed, so a counter local to a test
    // needs no clean-up. It sees only events delivered after this call.
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the widget; true would swallow the paint and change what is
        // being tested.
        return false;
    }
};

class PresentationTest : public ViewerFixture {
protected:
    PresentationTest() { platform.display.setSize(64, 48); }

    // Both accessors are const, so tests that install an event filter, render or request an update
    // have to cast the const away.
    const QWidget& backdrop() const { return *viewer->backdropWidget(); }
    const ImageWindow& image() const { return viewer->imageWindow(); }
};

TEST_F(PresentationTest, ShowPicturePaintsBeforeReturning)
{
    ASSERT_TRUE(load(makeTrueColour(2, 1, { 0xFF0000, 0x00FF00 })));
    PaintCounter counter(const_cast<ImageWindow*>(&image()));
    viewer->showPicture();
    // No events have been processed since the load, so this one paint must have happened inside
    // showPicture.
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(backdrop().isVisible());
    EXPECT_TRUE(image().isVisible());
    // What the window holds now, without running the event loop.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(backdrop().winId()).toImage();
    const QPoint at = image().devicePlace().topLeft();
    EXPECT_EQ(screen.pixel(at) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen.pixel(at + QPoint(1, 0)) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(PresentationTest, SlideStaysOnTheScreenWhileTheNextOneIsLoaded)
{
    ASSERT_TRUE(load(makeTrueColour(2, 1, { 0xFF0000, 0x00FF00 })));
    viewer->showPicture();
    // Both new pixels are blue, so the red and green found below can only come from the slide
    // before.
    ASSERT_TRUE(load(makeTrueColour(2, 1, { 0x0000FF, 0x0000FF })));
    // The wait between slides runs the event loop: the window is exposed and
    // repainted where needed, while the image window holds nothing.
    QCoreApplication::processEvents();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(backdrop().winId()).toImage();
    EXPECT_EQ(screen.pixel(image().devicePlace().topLeft()) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen.pixel(image().devicePlace().topLeft() + QPoint(1, 0)) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(PresentationTest, NextShowPaintsItsFirstSlideAtOnceToo)
{
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0xFFFFFF })));
    viewer->showPicture();
    QCoreApplication::processEvents();
    viewer->endPresentation();
    // Lets the hiding of the windows take effect, so the second show starts from hidden windows,
    // as the first did.
    QCoreApplication::processEvents();
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0x00FF00 })));
    viewer->showPicture();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(backdrop().winId()).toImage();
    EXPECT_EQ(screen.pixel(image().devicePlace().topLeft()) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(PresentationTest, ShowingTheSamePictureTwiceRefitsToTheSamePlaceAndPaintsAgain)
{
    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    viewer->showPicture();
    const QRect first = image().devicePlace();
    // Installed after the first show, so only the paint of the second one is counted.
    PaintCounter counter(const_cast<ImageWindow*>(&image()));
    viewer->showPicture();
    EXPECT_EQ(image().devicePlace(), first);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(image().isVisible());
}

TEST_F(PresentationTest, ShowPictureWithoutAPictureChangesNothing)
{
    // Two ways to have no picture are covered: nothing loaded yet, and a picture already released
    // by endPresentation.
    viewer->showPicture();
    EXPECT_FALSE(backdrop().isVisible());
    EXPECT_FALSE(image().isVisible());

    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    viewer->showPicture();
    viewer->endPresentation();
    const QRect before = image().devicePlace();
    viewer->showPicture();
    EXPECT_FALSE(backdrop().isVisible());
    EXPECT_EQ(image().devicePlace(), before);
}

TEST_F(PresentationTest, EndPresentationReleasesThePictureKeepsThePaletteAndHidesBothWindows)
{
    platform.display.setDepth(8);
    // An 8-bit picture with a colour table on an 8-bit display gives the viewer a palette, which
    // must outlive the picture.
    ASSERT_TRUE(load(makeDib(20, 10, 8, colourTable(16))));
    viewer->showPicture();
    const PackedDib* shown = viewer->picture();
    viewer->endPresentation();
    // Compares addresses only, as the block is gone by now. The list has exactly one entry, so no
    // other block was freed since the test began.
    EXPECT_EQ(library.freed, std::vector<const PackedDib*> { shown });
    EXPECT_EQ(viewer->picture(), nullptr);
    EXPECT_NE(viewer->palette(), nullptr);
    EXPECT_EQ(image().picture(), nullptr);
    EXPECT_EQ(image().palette(), nullptr);
    EXPECT_FALSE(backdrop().isVisible());
    EXPECT_FALSE(image().isVisible());
}

TEST_F(PresentationTest, EndPresentationWithoutAPictureStillHidesBothWindows)
{
    platform.display.setDepth(8);
    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    viewer->showPicture();
    // A 32-bit picture has to be reduced for the 8-bit display. With the hook returning null the
    // load fails, and the viewer is left without a picture while the windows of the first show are
    // still up.
    library.reduce = [](PackedDib*, unsigned) -> PackedDib* { return nullptr; };
    EXPECT_FALSE(load(makeDib(20, 10, 32)));
    ASSERT_EQ(viewer->picture(), nullptr);
    viewer->endPresentation();
    EXPECT_EQ(image().picture(), nullptr);
    EXPECT_FALSE(backdrop().isVisible());
    EXPECT_FALSE(image().isVisible());
}

TEST_F(PresentationTest, PaintBetweenLoadAndShowDrawsNothing)
{
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0xFFFFFF })));
    viewer->showPicture();
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0x0000FF })));
    ASSERT_EQ(image().picture(), nullptr);
    QImage canvas(image().size(), QImage::Format_RGB32);
    // The fill differs from the colours of both slides, so it survives only if the window draws
    // neither the old picture nor the new one.
    canvas.fill(0x123456);
    // DrawChildren alone leaves out the widget's own background, which would otherwise cover the
    // fill and hide the result.
    const_cast<ImageWindow&>(image()).render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(rgbAt(canvas, 0, 0), 0x123456u);
}

// A window system may clear a region before it asks for its repaint (Wayland
// does, in a fresh buffer): an image window that then draws nothing leaves a
// hole where the slide was. While the next picture is decoded the window
// takes no repaints, and the slide stays as it was painted.
TEST_F(PresentationTest, NoRepaintReachesTheWindowWhileTheNextPictureIsDecoded)
{
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0xFFFFFF })));
    viewer->showPicture();
    // Delivers what the first show left in the queue before the counter is installed, so that it
    // cannot be counted.
    QCoreApplication::processEvents();
    ASSERT_TRUE(load(makeTrueColour(1, 1, { 0x0000FF })));
    auto& window = const_cast<ImageWindow&>(image());
    PaintCounter counter(&window);
    // Asks for a repaint that would normally arrive in the next processEvents; the count of zero
    // shows that it is held back until showPicture.
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    viewer->showPicture();
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(PresentationTest, CloseRequestOnlyHidesTheViewer)
{
    // QWidget::close returns false when the widget refuses the close event, so the viewer is
    // hidden but not closed, and the show below still works with it.
    EXPECT_FALSE(viewer->close());
    EXPECT_FALSE(viewer->isVisible());
    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    viewer->showPicture();
    EXPECT_TRUE(image().isVisible());
    EXPECT_FALSE(viewer->isVisible());
}

} // namespace
} // namespace viewer_test
