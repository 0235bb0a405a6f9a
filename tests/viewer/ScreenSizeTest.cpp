#include "tests/viewer/ViewerFixture.h"

namespace viewer_test {
namespace {

using ScreenSizeTest = ViewerFixture;

// The library fits drawings to the screen the viewer tells it of when made.
TEST_F(ScreenSizeTest, ViewerGivesTheLibraryTheDesktopsSize)
{
    platform.display.setSize(1280, 720);
    viewer = std::make_unique<SlideViewer>(platform.services(), library);
    EXPECT_EQ(library.screenSize, (platform::Size { 1280, 720 }));
    EXPECT_TRUE(library.log.empty());
}

} // namespace
} // namespace viewer_test
