/*
 * Key strokes typed into a focused window by an outside program are read back as messages from the
 * pump, which must keep them from Qt's widgets and shortcuts. The fixture builds its window on top
 * of the per-test application and server. Further tests toggle the keyboard light and check the
 * screen size under a fractional scale, the latter with a server and application of its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QShortcut>
#include <QTest>
#include <memory>

#include "platform/QtDisplay.h"
#include "platform/QtEventPump.h"
#include "platform/X11KeyboardLight.h"
#include "tests/qtplatform/PumpTestSupport.h"
#include "tests/qtplatform/XvfbServer.h"
#include "tests/qtplatform/x11/XcbApplicationTest.h"

using namespace platform;
using namespace qtplatform_test;

namespace {

constexpr std::uint32_t kKeysTimeoutMs = 10000;

// Real key strokes from the X server (typed by xdotool through XTEST) into a
// window on Qt's xcb platform, read through the pump.
class QtEventPumpX11 : public XcbApplicationTest {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp only returns from that function, so it is checked here: without
        // an application no widget may be made.
        XcbApplicationTest::SetUp();
        if (IsSkipped())
            return;
        window_ = std::make_unique<InputRecorder>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override
    {
        // Widgets must be gone before the QApplication that the base class destroys.
        window_.reset();
        XcbApplicationTest::TearDown();
    }

    // Focuses the window first, since xdotool sends these keys to whatever holds the focus.
    // Returns once xdotool has ended; false means it could not run or failed.
    bool type(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args { "xdotool", "windowfocus", "--sync", std::to_string(window_->winId()),
            "key" };
        args.insert(args.end(), keys.begin(), keys.end());
        return runProgram(args);
    }

    // Reads key-downs until `count` have come or the time is up.
    std::vector<Message> readKeyDowns(QtEventPump& pump, std::size_t count)
    {
        std::vector<Message> downs;
        const std::uint32_t start = pump.tickCount();
        // The unsigned difference stays right when the tick count wraps past its 32-bit end.
        while (downs.size() < count && pump.tickCount() - start < kKeysTimeoutMs) {
            pump.waitForInput(kKeysTimeoutMs, wake::kKey);
            Message message;
            while (pump.peekMessage(message)) {
                if (message.kind == kKeyDown || message.kind == kSysKeyDown)
                    downs.push_back(message);
            }
        }
        return downs;
    }

    std::unique_ptr<InputRecorder> window_;
};

TEST_F(QtEventPumpX11, RealKeysReadAsKeyMessagesAndNeverReachWidgetsOrShortcuts)
{
    int fired = 0;
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window_.get());
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++fired; });
    QtEventPump pump;
    PumpScope scope(pump);
    if (!type({ "p", "ctrl+s", "Return", "KP_Enter", "BackSpace", "Escape", "F8", "shift+p" }))
        GTEST_SKIP() << "xdotool could not type";
    // Eight strokes make ten key-downs, because ctrl and shift each count as a press of their own.
    const std::vector<Message> downs = readKeyDowns(pump, 10);
    // Pairs of key code and character. Ctrl+S gives 17 without a character, then 83 with control
    // character 19, S being the 19th letter. Both Enter keys read as 13, and shift changes the
    // character of P but not its code 80.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected { { 80, 'p' }, { 17, 0 }, { 83, 19 },
        { 13, 13 }, { 13, 13 }, { 8, 8 }, { 27, 27 }, { 119, 0 }, { 16, 0 }, { 80, 'P' } };
    ASSERT_EQ(downs.size(), expected.size());
    for (std::size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].kind, kKeyDown);
        EXPECT_EQ(downs[i].code, expected[i].first);
        EXPECT_EQ(downs[i].character, expected[i].second);
    }
    EXPECT_TRUE(window_->presses.empty());
    EXPECT_EQ(fired, 0);
}

TEST_F(QtEventPumpX11, LightTogglesOnQtsOwnDisplay)
{
    X11KeyboardLight light;
    ASSERT_TRUE(light.available());
    const std::optional<bool> before = light.scrollLockLit();
    ASSERT_TRUE(before.has_value());
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), !*before);
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), *before);
}

} // namespace

// A screen's size in device pixels is the server's own at any scale: 64
// pixels at 1.5 are 43 logical pixels (Qt rounds 42.67 up), and 43 x 1.5
// rounded would make 65.
TEST(QtDisplayX11, DevicePixelsAreTheServersAtAFractionalRatio)
{
    XvfbServer server;
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    // Qt reads these variables while the application is constructed, so they are set before it.
    qputenv("DISPLAY", server.display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1.5");
    int argc = 1;
    char name[] = "test";
    char* argv[] = { name, nullptr };
    {
        QApplication application(argc, argv);
        const std::vector<Screen> screens = QtDisplay().screens();
        ASSERT_FALSE(screens.empty());
        EXPECT_DOUBLE_EQ(screens.front().pixelRatio, 1.5);
        EXPECT_EQ(screens.front().geometry.width(), 43);
        EXPECT_EQ(screens.front().pixels, (Size { 64, 64 }));
    }
    // Later applications in this process would otherwise be scaled too.
    qunsetenv("QT_SCALE_FACTOR");
}
