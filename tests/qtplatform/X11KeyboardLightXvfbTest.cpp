/*
 * The scroll lock light is pressed and read back on an Xvfb server, then on a display without one.
 * Each press flips the state, so two presses restore it.
 */
#include <gtest/gtest.h>

#include "platform/X11KeyboardLight.h"
#include "tests/qtplatform/XvfbServer.h"

using platform::X11KeyboardLight;
using qtplatform_test::XvfbServer;

namespace {

TEST(X11KeyboardLightXvfb, PressesToggleTheScrollLockIndicator)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    X11KeyboardLight light(server.display());
    ASSERT_TRUE(light.available());
    ASSERT_EQ(light.scrollLockLit(), false);
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), true);
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), false);
}

TEST(X11KeyboardLightXvfb, NoServerMeansNoLight)
{
    // Without a server a press does nothing, and the light's state is nullopt rather than false.
    X11KeyboardLight light(":65000");
    EXPECT_FALSE(light.available());
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), std::nullopt);
}

} // namespace
