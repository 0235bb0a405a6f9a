#include <cstdlib>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kOld = 0xF02010; // the slide on the screen
constexpr std::uint32_t kNew = 0x1040E0; // the slide fading in

// Each channel of a mix of a and b at share of b, within one step.
bool isMix(std::uint32_t rgb, std::uint32_t a, std::uint32_t b, double share)
{
    for (const int shift : { 16, 8, 0 }) {
        const double expected = ((a >> shift) & 0xFF) * (1 - share) + ((b >> shift) & 0xFF) * share;
        if (std::abs(double((rgb >> shift) & 0xFF) - expected) > 1.0)
            return false;
    }
    return true;
}

PackedDib* flat(int width, int height, std::uint32_t rgb)
{
    return makeTrueColour(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, rgb));
}

// A screen of that many device pixels at the ratio Qt paints with (1, or 2
// in the doubled run): 420 and 210 divide by 1.25, 1.5, 1.75 and 2.
void useScreen(platform::scripted::ScriptedDisplay& display, int width, int height)
{
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    display.setScreens(
        { platform::scripted::makeScreen(1, { 0, 0, int(width / ratio), int(height / ratio) }, ratio) });
}

// On a 420 x 210 screen the old slide (100 x 100) stands at (160, 55) and
// the new one (200 x 60) comes in at (110, 75): they overlap, and each has a
// part of the screen the other does not cover. Places in device pixels.
class FadeTest : public ViewerFixture {
protected:
    FadeTest()
    {
        useScreen(platform.display, 420, 210);
        EXPECT_TRUE(load(flat(100, 100, kOld)));
        viewer->beginFade();
        viewer->showPicture();
        EXPECT_TRUE(load(flat(200, 60, kNew)));
    }

    // Checks every pixel of the screen against the mix at share.
    void expectFrame(double share)
    {
        const QImage screen = grabScreen();
        int wrong = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const std::uint32_t old = oldPlace.contains(x, y) ? kOld : kBlack;
                const std::uint32_t incoming = newPlace.contains(x, y) ? kNew : kBlack;
                if (!isMix(rgbAt(screen, x, y), old, incoming, share) && ++wrong < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << rgbAt(screen, x, y);
            }
        EXPECT_EQ(wrong, 0) << "at share " << share;
    }

    const QRect oldPlace { 160, 55, 100, 100 };
    const QRect newPlace { 110, 75, 200, 60 };
};

TEST_F(FadeTest, FramesAtTheStartMiddleAndEndMixTheTwoSlidesInProportion)
{
    viewer->beginFade();
    expectFrame(0);
    for (const double share : { 0.25, 0.5, 0.75 }) {
        viewer->paintFadeFrame(share);
        expectFrame(share);
    }
    viewer->showPicture();
    EXPECT_FALSE(viewer->fadeWindow().isVisible());
    EXPECT_TRUE(viewer->imageWindow().isVisible());
    expectFrame(1);
}

TEST_F(FadeTest, AFadeAfterTheShowEndedComesFromTheBareBackdrop)
{
    viewer->endPresentation();
    ASSERT_TRUE(load(flat(200, 60, kNew)));
    viewer->beginFade();
    viewer->paintFadeFrame(0.5);
    const QImage screen = grabScreen();
    EXPECT_TRUE(isMix(rgbAt(screen, 200, 100), kBlack, kNew, 0.5)) << std::hex << rgbAt(screen, 200, 100);
    EXPECT_EQ(rgbAt(screen, 200, 60), kBlack) << "where only the old slide stood";
}

TEST_F(FadeTest, AFadeOnAScreenOfAnotherSizeComesFromTheBareBackdrop)
{
    useScreen(platform.display, 630, 210);
    viewer->beginFade();
    viewer->paintFadeFrame(0.5);
    const QImage screen = grabScreen();
    // The new slide is centred on the wider screen, at (215, 75).
    EXPECT_TRUE(isMix(rgbAt(screen, 315, 100), kBlack, kNew, 0.5)) << std::hex << rgbAt(screen, 315, 100);
    EXPECT_EQ(rgbAt(screen, 315, 60), kBlack);
}

} // namespace
} // namespace viewer_test
