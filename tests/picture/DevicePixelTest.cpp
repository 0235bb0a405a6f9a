#include <cmath>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// The fit, the centring and the copy in device pixels, at the ratio Qt paints
// with: 1 in the plain run, 1.25, 1.5, 1.75 and 2 in the runs with
// QT_SCALE_FACTOR. The scripted screen is the same device size at every ratio.
struct DeviceFit {
    int screenWidth, screenHeight; // device pixels
    int pictureWidth, pictureHeight;
    QRect place; // device pixels on the screen
};

// A screen of that many device pixels at that ratio, its logical size
// rounded as Qt rounds a scaled screen's (1024 at 1.5 is 683).
platform::Screen screenOfDevicePixels(int width, int height, double ratio)
{
    return { 1, { 0, 0, int(std::lround(width / ratio)), int(std::lround(height / ratio)) },
        { width, height }, ratio, 32 };
}

class DevicePixelFit : public ViewerFixture, public testing::WithParamInterface<DeviceFit> { };

// No pixel of the pattern is black, so the picture's extent on the screen is
// the extent of what is not black.
std::uint32_t pattern(int x, int y)
{
    return std::uint32_t((x * 7) & 0xFF) << 16 | std::uint32_t((y * 13) & 0xFF) << 8 | 0x80u;
}

QRect extentNotBlack(const QImage& image)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbAt(image, x, y) != 0)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

TEST_P(DevicePixelFit, OnePicturePixelIsOneScreenPixelAtTheScreensRatio)
{
    const DeviceFit& fit = GetParam();
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    SCOPED_TRACE(testing::Message() << "device-pixel ratio " << ratio);
    platform.display.setScreens({ screenOfDevicePixels(fit.screenWidth, fit.screenHeight, ratio) });
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < fit.pictureHeight; ++y)
        for (int x = 0; x < fit.pictureWidth; ++x)
            pixels.push_back(pattern(x, y));
    ASSERT_TRUE(load(makeTrueColour(fit.pictureWidth, fit.pictureHeight, pixels)));
    viewer->showPicture();

    EXPECT_EQ(viewer->imageWindow().devicePlace(), fit.place);
    // The backdrop may reach a device pixel beyond a screen whose logical
    // size was rounded up; that pixel stays black.
    const QImage screen = grabScreen();
    ASSERT_GE(screen.width(), fit.screenWidth);
    ASSERT_GE(screen.height(), fit.screenHeight);
    EXPECT_EQ(extentNotBlack(screen), fit.place);
    if (fit.place.size() != QSize(fit.pictureWidth, fit.pictureHeight))
        return;
    int wrong = 0;
    for (int y = 0; y < fit.pictureHeight; ++y)
        for (int x = 0; x < fit.pictureWidth; ++x)
            wrong += rgbAt(screen, fit.place.left() + x, fit.place.top() + y) != pattern(x, y);
    EXPECT_EQ(wrong, 0) << "pixels not copied one for one";
}

INSTANTIATE_TEST_SUITE_P(Screens, DevicePixelFit,
    testing::Values(DeviceFit { 1024, 768, 1600, 1200, { 0, 0, 1024, 768 } }, // too tall, then exactly wide
        DeviceFit { 1024, 768, 300, 200, { 362, 284, 300, 200 } }, // fits: not enlarged
        DeviceFit { 1024, 768, 2000, 500, { 0, 256, 1024, 256 } }, // too wide only
        DeviceFit { 1024, 768, 1280, 1024, { 32, 0, 960, 768 } }, // too tall only
        DeviceFit { 1024, 768, 1024, 768, { 0, 0, 1024, 768 } }, // the screen's own size
        DeviceFit { 800, 600, 3000, 1000, { 0, 167, 800, 266 } }, // both ways, truncated
        DeviceFit { 640, 480, 596, 596, { 80, 0, 479, 480 } }, // quotient first: 479, not 480
        DeviceFit { 1024, 768, 301, 201, { 361, 283, 301, 201 } })); // odd place: half a logical pixel

// Pictures with a one-pixel border of four colours on a 1024 x 768 screen at
// the ratio of the run (1, 1.25, 1.5, 1.75 or 2), the screen's logical size
// rounded as Qt rounds it (683 x 512 at 1.5): every border line is exactly
// one device pixel of its colour, the inside is untouched, and nothing of the
// picture lies beyond the screen.
struct Bordered {
    int width, height;
    QRect place; // device pixels on the screen
};

constexpr std::uint32_t kTop = 0xFF0000;
constexpr std::uint32_t kBottom = 0x0000FF;
constexpr std::uint32_t kLeft = 0xFFFF00;
constexpr std::uint32_t kRight = 0x00FF00;
constexpr std::uint32_t kInside = 0x808080;

// The colour the border pattern gives (x, y) of a w x h rectangle.
std::uint32_t borderColour(int x, int y, int w, int h)
{
    if (y == 0)
        return kTop;
    if (y == h - 1)
        return kBottom;
    if (x == 0)
        return kLeft;
    return x == w - 1 ? kRight : kInside;
}

class BorderedPicture : public ViewerFixture, public testing::WithParamInterface<Bordered> {
protected:
    // Shows the picture on that screen (1024 x 768 device pixels) and checks
    // every device pixel the backdrop paints.
    void expectBorderedOn(const platform::Screen& shown, const std::vector<platform::Screen>& all);
};

void BorderedPicture::expectBorderedOn(
    const platform::Screen& shown, const std::vector<platform::Screen>& all)
{
    const Bordered& picture = GetParam();
    SCOPED_TRACE(testing::Message() << "device-pixel ratio " << shown.pixelRatio);
    const int width = shown.pixels.width;
    const int height = shown.pixels.height;
    platform.display.setScreens(all);
    viewer->presentOn(shown);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            pixels.push_back(borderColour(x, y, picture.width, picture.height));
    ASSERT_TRUE(load(makeTrueColour(picture.width, picture.height, pixels)));
    viewer->showPicture();

    const QRect& place = picture.place;
    EXPECT_EQ(viewer->imageWindow().devicePlace(), place);
    ASSERT_TRUE(QRect(0, 0, width, height).contains(place));
    const QImage screen = grabScreen();
    ASSERT_GE(screen.width(), width);
    ASSERT_GE(screen.height(), height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t expected = place.contains(x, y)
                ? borderColour(x - place.left(), y - place.top(), place.width(), place.height())
                : 0u;
            wrong += rgbAt(screen, x, y) != expected;
        }
    EXPECT_EQ(wrong, 0) << "screen pixels other than the bordered picture on black";
    for (int y = height; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ASSERT_EQ(rgbAt(screen, x, y), 0u) << "beyond the screen at " << x << "," << y;
    for (int x = width; x < screen.width(); ++x)
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(rgbAt(screen, x, y), 0u) << "beyond the screen at " << x << "," << y;
}

TEST_P(BorderedPicture, DevicePixelBorderLinesStayOnePixelAndOnTheScreen)
{
    const platform::Screen screen
        = screenOfDevicePixels(1024, 768, QGuiApplication::primaryScreen()->devicePixelRatio());
    expectBorderedOn(screen, { screen });
}

// The same on the second of two screens of different ratios, the first at 1
// and the second at 1.5 (Qt's offscreen platform given two-screens.json):
// the backdrop paints at the ratio of the screen it covers.
TEST_P(BorderedPicture, OnASecondScreenOfAnotherRatioTheBorderLinesStayOnePixel)
{
    const QList<QScreen*> qtScreens = QGuiApplication::screens();
    if (qtScreens.size() < 2)
        GTEST_SKIP() << "one screen: the two-screen run gives Qt a second one";
    const QRect area = qtScreens[1]->geometry();
    const platform::Screen first = screenOfDevicePixels(1024, 768, qtScreens[0]->devicePixelRatio());
    const platform::Screen second { 2,
        { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() }, { 1024, 768 },
        qtScreens[1]->devicePixelRatio(), 32 };
    ASSERT_NE(second.pixelRatio, first.pixelRatio);
    expectBorderedOn(second, { first, second });
}

INSTANTIATE_TEST_SUITE_P(Pictures, BorderedPicture,
    testing::Values(Bordered { 301, 201, { 361, 283, 301, 201 } }, // odd both ways
        Bordered { 300, 199, { 362, 284, 300, 199 } }, // odd height
        Bordered { 1025, 100, { 0, 334, 1024, 99 } }, // one column too wide: scaled
        Bordered { 1024, 768, { 0, 0, 1024, 768 } })); // the screen's own size

} // namespace
} // namespace viewer_test
