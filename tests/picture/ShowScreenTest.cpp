#include "playback/ShowScreen.h"

#include <QtGui/QGuiApplication>

#include "playback/CaptionBar.h"
#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

using platform::Rect;
using platform::Screen;
using platform::scripted::makeScreen;

// A laptop's screen, the primary, with a projector to its right, and the
// same projector doubled (a HiDPI screen of the same device pixels).
const Screen kLaptop = makeScreen(1, { 0, 0, 1024, 768 });
const Screen kProjector = makeScreen(2, { 1024, 0, 2304, 1024 });
const Screen kDoubled = makeScreen(3, { 1024, 0, 1664, 512 }, 2.0);
const Screen kMirror = makeScreen(4, { 0, 0, 1024, 768 });

struct ScreenCase {
    const char* name;
    std::vector<Screen> screens;
    Rect mainWindow; // logical desktop coordinates
    int expectedScreen;
    QRect place; // of a 1600 x 1200 picture, device pixels on that screen
};

// The show's screen chosen from the main window at the start of a show, with
// the real viewer and caption bar: the backdrop covers that screen, the
// picture is fitted to its device pixels and the bar stands at its bottom
// centre.
class ShowScreenChoice : public ViewerFixture, public testing::WithParamInterface<ScreenCase> {
protected:
    ShowScreenChoice() { caption.attachTo(viewer->backdropWidget()); }
    ~ShowScreenChoice() override { caption.detach(); }

    // The bar's place on the desktop, logical pixels.
    QRect captionOnDesktop() const { return caption.geometry().translated(viewer->backdropWidget()->pos()); }

    CaptionBar caption;
    CaptionSize captionSize;
    ShowScreen screen { platform.display, *viewer, caption, captionSize };
};

QRect logical(const Rect& area)
{
    return { area.left, area.top, area.width(), area.height() };
}

TEST_P(ShowScreenChoice, BackdropPictureAndCaptionGoOnTheScreenHoldingTheMainWindow)
{
    const ScreenCase& c = GetParam();
    platform.display.setScreens(c.screens);
    screen.choose(c.mainWindow);
    ASSERT_EQ(screen.screen().id, c.expectedScreen);
    ASSERT_TRUE(load(makeDib(1600, 1200, 32)));
    screen.showPicture();
    caption.showWindow();

    const Screen& chosen = screen.screen();
    EXPECT_EQ(viewer->backdropWidget()->geometry(), logical(chosen.geometry));
    EXPECT_EQ(viewer->imageWindow().devicePlace(), c.place);
    const QRect bar = captionOnDesktop();
    EXPECT_EQ(bar.left(), chosen.geometry.left + (chosen.geometry.width() - bar.width()) / 2);
    EXPECT_EQ(bar.bottom() + 1, chosen.geometry.bottom);
    EXPECT_TRUE(caption.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Desktops, ShowScreenChoice,
    testing::Values(ScreenCase { "OneScreen", { kLaptop }, { 300, 200, 700, 500 }, 1, { 0, 0, 1024, 768 } },
        ScreenCase {
            "WindowOnThePrimary", { kLaptop, kProjector }, { 300, 200, 700, 500 }, 1, { 0, 0, 1024, 768 } },
        ScreenCase {
            "WindowOnTheSecond", { kLaptop, kProjector }, { 1500, 300, 1900, 600 }, 2, { 0, 32, 1280, 960 } },
        ScreenCase { "StraddlingCentreOnTheSecond", { kLaptop, kProjector }, { 900, 100, 1300, 400 }, 2,
            { 0, 32, 1280, 960 } },
        ScreenCase { "StraddlingCentreOnTheFirst", { kLaptop, kProjector }, { 800, 100, 1100, 400 }, 1,
            { 0, 0, 1024, 768 } },
        ScreenCase { "CentreOnTheBoundaryBelongsToTheRight", { kLaptop, kProjector }, { 824, 0, 1224, 300 },
            2, { 0, 32, 1280, 960 } },
        ScreenCase {
            "CentreOnNoScreen", { kLaptop, kProjector }, { 1100, 1100, 1300, 1300 }, 1, { 0, 0, 1024, 768 } },
        ScreenCase { "MirroredScreensTakeThePrimary", { kMirror, kLaptop }, { 300, 200, 700, 500 }, 4,
            { 0, 0, 1024, 768 } },
        ScreenCase { "DoubledBesideSingleOnTheDoubled", { kLaptop, kDoubled }, { 1200, 100, 1500, 300 }, 3,
            { 0, 32, 1280, 960 } },
        ScreenCase { "DoubledBesideSingleOnTheSingle", { kLaptop, kDoubled }, { 300, 200, 700, 500 }, 1,
            { 0, 0, 1024, 768 } }),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

class ShowScreenFollow : public ShowScreenChoice { };

// A projector unplugged during a show: the next slide goes on the remaining
// screen, backdrop, fit and caption bar redone.
TEST_F(ShowScreenFollow, SlideAfterTheScreenWentAwayGoesOnThePrimary)
{
    platform.display.setScreens({ kLaptop, kProjector });
    screen.choose({ 1500, 300, 1900, 600 });
    ASSERT_TRUE(load(makeDib(1600, 1200, 32)));
    screen.showPicture();
    ASSERT_EQ(viewer->backdropWidget()->geometry(), logical(kProjector.geometry));

    platform.display.removeScreen(kProjector.id);
    ASSERT_TRUE(load(makeDib(300, 200, 32)));
    screen.showPicture();
    caption.showWindow();
    EXPECT_EQ(screen.screen().id, kLaptop.id);
    EXPECT_EQ(viewer->backdropWidget()->geometry(), logical(kLaptop.geometry));
    EXPECT_EQ(viewer->imageWindow().devicePlace(), QRect(362, 284, 300, 200));
    const QRect bar = captionOnDesktop();
    EXPECT_EQ(bar.left(), (1024 - bar.width()) / 2);
    EXPECT_EQ(bar.bottom() + 1, 768);
}

// A screen plugged in during a show changes nothing, not even when it
// becomes the primary.
TEST_F(ShowScreenFollow, ScreenAddedDuringTheShowChangesNothing)
{
    platform.display.setScreens({ kLaptop, kProjector });
    screen.choose({ 1500, 300, 1900, 600 });
    ASSERT_TRUE(load(makeDib(1600, 1200, 32)));
    screen.showPicture();
    const QRect bar = captionOnDesktop();

    platform.display.setScreens({ makeScreen(5, { -800, 0, 0, 600 }), kLaptop, kProjector });
    ASSERT_TRUE(load(makeDib(1600, 1200, 32)));
    screen.showPicture();
    EXPECT_EQ(screen.screen().id, kProjector.id);
    EXPECT_EQ(viewer->backdropWidget()->geometry(), logical(kProjector.geometry));
    EXPECT_EQ(captionOnDesktop(), bar);
}

// The colour adaptation takes the depth of the show's screen, not the
// primary's.
TEST_F(ShowScreenFollow, ColoursAreAdaptedToTheShowsScreen)
{
    platform.display.setScreens(
        { makeScreen(1, { 0, 0, 1024, 768 }, 1.0, 32), makeScreen(2, { 1024, 0, 1664, 480 }, 1.0, 8) });
    screen.choose({ 1100, 100, 1300, 300 });
    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    EXPECT_EQ(library.reduceCounts, std::vector<unsigned> { 256 });
    EXPECT_NE(viewer->palette(), nullptr);

    screen.choose({ 100, 100, 300, 300 });
    ASSERT_TRUE(load(makeDib(20, 10, 32)));
    EXPECT_EQ(library.reduceCounts, std::vector<unsigned> { 256 });
    EXPECT_EQ(viewer->palette(), nullptr);
}

} // namespace
} // namespace viewer_test
