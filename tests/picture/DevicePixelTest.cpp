#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// The fit, the centring and the copy in device pixels, at the ratio Qt paints
// with: 1 in the plain run, 2 in the run with QT_SCALE_FACTOR=2. The
// scripted screen is the same device size at either ratio.
struct DeviceFit {
    int screenWidth, screenHeight; // device pixels
    int pictureWidth, pictureHeight;
    QRect place; // device pixels on the screen
};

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
    platform.display.setScreens({ platform::scripted::makeScreen(
        1, { 0, 0, int(fit.screenWidth / ratio), int(fit.screenHeight / ratio) }, ratio) });
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < fit.pictureHeight; ++y)
        for (int x = 0; x < fit.pictureWidth; ++x)
            pixels.push_back(pattern(x, y));
    ASSERT_TRUE(load(makeTrueColour(fit.pictureWidth, fit.pictureHeight, pixels)));
    viewer->showPicture();

    EXPECT_EQ(viewer->imageWindow().devicePlace(), fit.place);
    const QImage screen = grabScreen();
    ASSERT_EQ(screen.size(), QSize(fit.screenWidth, fit.screenHeight));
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

} // namespace
} // namespace viewer_test
