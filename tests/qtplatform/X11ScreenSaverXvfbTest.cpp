#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/X11ScreenSaver.h"
#include "tests/qtplatform/XvfbServer.h"

using platform::X11ScreenSaver;
using qtplatform_test::XvfbServer;

namespace {

using namespace std::chrono_literals;

// A second client of the server: sets the saver's time-out and reads its
// state, as the desktop would see it.
class SaverObserver {
public:
    explicit SaverObserver(const std::string& display)
        : display_(XOpenDisplay(display.c_str()), XCloseDisplay)
    {
        if (display_)
            XSetScreenSaver(display_.get(), kTimeoutSeconds, 0, DefaultBlanking, DefaultExposures);
    }
    bool connected() const { return display_ != nullptr; }

    bool saverOn() const
    {
        XScreenSaverInfo info {};
        XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), &info);
        return info.state == ScreenSaverOn;
    }
    // Polls for the saver to come on; it does once the server has been idle
    // for the time-out, however loaded the machine.
    bool saverComesOn() const
    {
        for (auto waited = 0ms; waited < 20s; waited += 50ms) {
            if (saverOn())
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Input of a kind: the saver goes off and the idle time starts again.
    void reset() const
    {
        XForceScreenSaver(display_.get(), ScreenSaverReset);
        XSync(display_.get(), False);
    }

    static constexpr int kTimeoutSeconds = 1;

private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
};

TEST(X11ScreenSaverXvfb, SuspendHoldsTheSaverOffUntilResume)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    SaverObserver observer(server.display());
    ASSERT_TRUE(observer.connected());
    ASSERT_TRUE(observer.saverComesOn()) << "the server's saver never comes on: nothing to hold off";

    X11ScreenSaver saver(server.display());
    ASSERT_TRUE(saver.available());
    EXPECT_TRUE(saver.suspend());
    // The server counts suspends per client: a second one must not stack up,
    // or the single resume below would leave the saver held.
    EXPECT_TRUE(saver.suspend());
    EXPECT_TRUE(saver.suspended());
    observer.reset();
    std::this_thread::sleep_for(std::chrono::seconds(SaverObserver::kTimeoutSeconds) * 3);
    EXPECT_FALSE(observer.saverOn());

    saver.resume();
    EXPECT_FALSE(saver.suspended());
    EXPECT_TRUE(observer.saverComesOn());
}

TEST(X11ScreenSaverXvfb, HoldEndsWithTheObject)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    SaverObserver observer(server.display());
    ASSERT_TRUE(observer.connected());
    {
        X11ScreenSaver saver(server.display());
        ASSERT_TRUE(saver.suspend());
        observer.reset();
    }
    EXPECT_TRUE(observer.saverComesOn());
}

TEST(X11ScreenSaverXvfb, NoServerMeansNoHold)
{
    X11ScreenSaver saver(":65000");
    EXPECT_FALSE(saver.available());
    EXPECT_FALSE(saver.suspend());
    EXPECT_FALSE(saver.suspended());
    saver.resume();
}

} // namespace
