/*
 * Checks where MainWindow puts itself on a scripted desktop of two screens side by side. No slide
 * show is played: the tests call hideMainWindow, change the screens, then call restoreMainWindow,
 * which are the two ends of a show as the window sees it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/MainWindow.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "tests/app/ShowFolder.h"

namespace {

using platform::scripted::makeScreen;

const platform::Screen kLaptop = makeScreen(1, { 0, 0, 1024, 768 });
// Starts at x 1024, where the laptop's screen ends, so an x from 1024 up to 2304 lies on this
// screen alone.
const platform::Screen kProjector = makeScreen(2, { 1024, 0, 2304, 1024 });

// Where the main window stands at start and after a show, on two screens.
class MainWindowPlace : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and googletest then skips the test body, which would
        // otherwise use a null window_.
        ASSERT_NO_FATAL_FAILURE(folder_.enter());
        platform_.display.setScreens({ kLaptop, kProjector });
        window_ = std::make_unique<MainWindow>(platform_.services());
    }
    // The window goes first, while the platform whose services it was given still exists.
    void TearDown() override { window_.reset(); }

    QPoint frameCentre() const
    {
        const platform::Rect frame = window_->mainWindowFrame();
        return { frame.left + frame.width() / 2, frame.top + frame.height() / 2 };
    }

    platform::scripted::ScriptedPlatform platform_;
    ShowFolder folder_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowPlace, StartsCentredOnThePrimaryScreen)
{
    // The centre of 1024 by 768 is (512, 384); one pixel of slack allows for the halving of odd
    // sizes.
    EXPECT_LE((frameCentre() - QPoint(512, 384)).manhattanLength(), 1);
}

struct AfterShow {
    const char* name;
    std::function<void(platform::scripted::ScriptedDisplay&)> duringShow;
    bool backWhereItWas; // else centred on the primary
};

class MainWindowAfterShow : public MainWindowPlace, public testing::WithParamInterface<AfterShow> { };

TEST_P(MainWindowAfterShow, ComesBackWhereItWasOnAScreenThatExists)
{
    window_->show();
    // x 1500 puts the window on the projector, so removing that screen takes its place away.
    window_->move(1500, 300);
    const QPoint before = window_->pos();
    window_->hideMainWindow();
    GetParam().duringShow(platform_.display);
    window_->restoreMainWindow();

    EXPECT_TRUE(window_->isVisible());
    if (GetParam().backWhereItWas)
        EXPECT_EQ(window_->pos(), before);
    else
        EXPECT_LE((frameCentre() - QPoint(512, 384)).manhattanLength(), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowAfterShow,
    testing::Values(AfterShow { "ItsScreenStayed", [](platform::scripted::ScriptedDisplay&) {}, true },
        AfterShow { "ItsScreenWentAway",
            [](platform::scripted::ScriptedDisplay& display) { display.removeScreen(kProjector.id); },
            false },
        AfterShow { "AnotherScreenWentAway",
            [](platform::scripted::ScriptedDisplay& display) {
                // Screen 1 is replaced by a smaller screen 3, but the projector keeps its id and
                // place, so the window must not move.
                display.setScreens({ makeScreen(3, { 0, 0, 800, 600 }), kProjector });
            },
            true }),
    [](const testing::TestParamInfo<AfterShow>& info) { return std::string(info.param.name); });

} // namespace
