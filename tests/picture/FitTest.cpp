#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

struct FitCase {
    int desktopWidth, desktopHeight;
    int pictureWidth, pictureHeight;
    QRect expected; // position after centring, and size
};

class FitTest : public ViewerFixture, public testing::WithParamInterface<FitCase> { };

TEST_P(FitTest, ScalesDownKeepingProportionsAndCentresOnTheDesktop)
{
    const FitCase& fit = GetParam();
    platform.display.setSize(fit.desktopWidth, fit.desktopHeight);
    ASSERT_TRUE(load(makeDib(fit.pictureWidth, fit.pictureHeight, 32)));
    viewer->showPicture();
    EXPECT_EQ(picturePlace(), fit.expected);
    EXPECT_EQ(viewer->backdropWidget()->size(), QSize(fit.desktopWidth, fit.desktopHeight));
    EXPECT_TRUE(viewer->imageWindow().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Desktops, FitTest,
    testing::Values(FitCase { 1024, 768, 1600, 1200, { 0, 0, 1024, 768 } }, // too tall, then exactly wide
        FitCase { 1024, 768, 300, 200, { 362, 284, 300, 200 } }, // fits: not enlarged
        FitCase { 1024, 768, 2000, 500, { 0, 256, 1024, 256 } }, // too wide only
        FitCase { 1024, 768, 1280, 1024, { 32, 0, 960, 768 } }, // too tall only
        FitCase { 800, 600, 3000, 1000, { 0, 167, 800, 266 } }, // both ways, truncated
        FitCase { 640, 480, 596, 596, { 80, 0, 479, 480 } }, // quotient first: 479, not 480
        FitCase { 1024, 768, 1024, 768, { 0, 0, 1024, 768 } }, // the desktop's own size
        FitCase { 640, 480, 100, 50, { 270, 215, 100, 50 } }, // smaller both ways
        FitCase { 640, 480, 0, 300, { 319, 90, 1, 300 } }, // width 0 fitted as 1
        FitCase { 640, 480, 200, -5, { 220, 239, 200, 1 } })); // height below 1 fitted as 1

} // namespace
} // namespace viewer_test
