/*
 * Profiles are written as root window properties on a throwaway Xvfb server and read back through
 * x11DisplayProfile over the same connection. The tests cover which property belongs to which
 * screen number, and which properties give an empty result. The server is declared before the
 * connection, so the connection goes first when a test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/X11Connection.h"
#include "platform/X11DisplayProfile.h"
#include "tests/qtplatform/XvfbServer.h"

using platform::X11Connection;
using platform::x11DisplayProfile;
using qtplatform_test::XvfbServer;

namespace {

void setRootProperty(::Display* display, const char* name, int format, const std::vector<std::uint8_t>& bytes)
{
    const Atom property = XInternAtom(display, name, False);
    XChangeProperty(display, DefaultRootWindow(display), property, format == 8 ? XA_CARDINAL : XA_INTEGER,
        format, PropModeReplace, bytes.data(), int(bytes.size() * 8 / unsigned(format)));
    // Waits until the server has handled the change, so the property is in place before the caller
    // reads it.
    XSync(display, False);
}

TEST(X11DisplayProfileXvfb, ReadsEachScreensProfileFromTheRootWindow)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Connection connection(server.display());
    ASSERT_NE(connection.get(), nullptr);
    EXPECT_TRUE(x11DisplayProfile(connection.get(), 0).empty());

    // The zero byte inside the first profile would cut short a reader that took the data for a C
    // string.
    const std::vector<std::uint8_t> first { 1, 2, 3, 0, 5 }, second(3000, 7);
    setRootProperty(connection.get(), "_ICC_PROFILE", 8, first);
    setRootProperty(connection.get(), "_ICC_PROFILE_1", 8, second);
    EXPECT_EQ(x11DisplayProfile(connection.get(), 0), first);
    EXPECT_EQ(x11DisplayProfile(connection.get(), 1), second);
    // No property was set for this screen number, so the result is empty and does not fall back to
    // screen 0's profile.
    EXPECT_TRUE(x11DisplayProfile(connection.get(), 2).empty());
    EXPECT_TRUE(x11DisplayProfile(nullptr, 0).empty());
}

TEST(X11DisplayProfileXvfb, RefusesOtherFormatsAndHugeProfiles)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    X11Connection connection(server.display());
    ASSERT_NE(connection.get(), nullptr);
    setRootProperty(connection.get(), "_ICC_PROFILE", 32, std::vector<std::uint8_t>(64, 1));
    EXPECT_TRUE(x11DisplayProfile(connection.get(), 0).empty());
    setRootProperty(connection.get(), "_ICC_PROFILE", 8,
        std::vector<std::uint8_t>(platform::kMaxDisplayProfileBytes + 1, 1));
    EXPECT_TRUE(x11DisplayProfile(connection.get(), 0).empty());
    // The limit is inclusive: one byte more gave nothing above, while exactly this many come back
    // whole.
    setRootProperty(
        connection.get(), "_ICC_PROFILE", 8, std::vector<std::uint8_t>(platform::kMaxDisplayProfileBytes, 1));
    EXPECT_EQ(x11DisplayProfile(connection.get(), 0).size(), platform::kMaxDisplayProfileBytes);
}

} // namespace
