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

// Tagged pictures are converted into the colours of the screen they are
// shown on, as the window system publishes its profile.
TEST_F(ScreenSizeTest, ViewerGivesTheLibraryTheShowScreensColourProfile)
{
    const std::vector<std::uint8_t> projector { 'a', 'c', 's', 'p' };
    platform.display.setScreens({ makeScreen(1, { 0, 0, 640, 360 }), makeScreen(2, { 640, 0, 1664, 768 }) });
    platform.display.setColourProfile(2, projector);
    viewer->presentOn(makeScreen(2, { 640, 0, 1664, 768 }));
    EXPECT_EQ(library.displayProfile, projector);
    viewer->presentOn(makeScreen(1, { 0, 0, 640, 360 }));
    EXPECT_TRUE(library.displayProfile.empty());
}

TEST_F(ScreenSizeTest, ShowOptionsSwitchColourManagementAndSmoothing)
{
    ShowOptions options;
    options.colourManagement = false;
    options.smooth = true;
    viewer->usePictureOptions(options);
    EXPECT_FALSE(library.colourManagement);
    EXPECT_TRUE(library.smooth);
    viewer->usePictureOptions(ShowOptions {});
    EXPECT_TRUE(library.colourManagement);
    EXPECT_FALSE(library.smooth);
}

} // namespace
} // namespace viewer_test
