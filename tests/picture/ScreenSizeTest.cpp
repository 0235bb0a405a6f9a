#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

using platform::scripted::makeScreen;
using ScreenSizeTest = ViewerFixture;

// The library fits drawings to the screen the show is on, in its real
// pixels, and hears of every change of it.
TEST_F(ScreenSizeTest, ViewerGivesTheLibraryTheShowScreensDevicePixels)
{
    viewer->presentOn(makeScreen(1, { 0, 0, 640, 360 }, 2.0));
    EXPECT_EQ(library.screenSize, (platform::Size { 1280, 720 }));
    viewer->presentOn(makeScreen(2, { 1280, 0, 2304, 768 }));
    EXPECT_EQ(library.screenSize, (platform::Size { 1024, 768 }));
    EXPECT_TRUE(library.log.empty());
}

} // namespace
} // namespace viewer_test
