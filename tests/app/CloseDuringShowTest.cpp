#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "app/MainWindow.h"
#include "picture/SlideViewer.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/Commands.h"
#include "show/ProfileKeys.h"
#include "tests/app/ShowFolder.h"

namespace {

using platform::scripted::ScriptedPlatform;

constexpr std::uint32_t kDelayMs = 5000;

// A close request that arrives while the run loop is on the stack must not
// tear the windows down under it: the show ends first, and the window closes
// once the loop has passed through its end steps. Each case closes from inside
// one of the show's waits.
struct CloseCase {
    const char* name;
    int loop; // loop on: the close arrives in the wait before the second slide
    int waitNumber; // the wait (from 1) in which the close arrives
};

class ShowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(folder_.enter());
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save("a.png"));
        ASSERT_TRUE(picture.save("b.png"));
        QFile list("lumaro.dst");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("a.png\nb.png\n");
        list.close();
        platform_.profile.writeInt(profile::kSection, profile::kDelay, kDelayMs / 1000);
    }
    ScriptedPlatform platform_;
    ShowFolder folder_;
};

class CloseDuringShow : public ShowFixture, public testing::WithParamInterface<CloseCase> { };

TEST_P(CloseDuringShow, EndsTheShowThenClosesOnceTheRunLoopHasReturned)
{
    const CloseCase& param = GetParam();
    platform_.profile.writeInt(profile::kSection, profile::kLoop, param.loop);
    MainWindow window(platform_.services());
    window.show();

    int waits = 0;
    bool closeAccepted = true;
    bool viewerDuringClose = false;
    platform_.pump.onWait = [&](std::uint32_t) {
        if (++waits != param.waitNumber)
            return;
        closeAccepted = window.close();
        viewerDuringClose = window.viewer() != nullptr;
    };
    window.onCommand(kCommandStart);

    EXPECT_EQ(waits, param.waitNumber) << "the show ended at the first wait after the close";
    EXPECT_FALSE(closeAccepted) << "a close during a show is put off";
    EXPECT_TRUE(viewerDuringClose) << "nothing is torn down under the run loop";
    EXPECT_TRUE(platform_.boxes.shown().empty());

    QCoreApplication::processEvents();
    EXPECT_EQ(window.viewer(), nullptr) << "the put-off close runs once the show has ended";
    EXPECT_EQ(window.controlPanel(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseDuringShow,
    testing::Values(CloseCase { "BetweenSlides", 1, 1 }, CloseCase { "InTheFinalHold", 0, 2 }),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The window manager's close of the show's backdrop (Alt+F4) is the user's
// stop: the show ends as Esc ends it and the program goes on, its windows all
// there; only the main window's own close ends it.
using BackdropClose = ShowFixture;

TEST_F(BackdropClose, EndsTheShowAndLeavesTheProgramRunning)
{
    platform_.profile.writeInt(profile::kSection, profile::kLoop, 1);
    MainWindow window(platform_.services());
    window.show();
    int waits = 0;
    bool closeAccepted = true;
    platform_.pump.onWait = [&](std::uint32_t) {
        if (++waits == 1)
            closeAccepted = window.viewer()->backdropWidget()->close();
    };
    window.onCommand(kCommandStart);

    EXPECT_EQ(waits, 1) << "the show ended at the wait the close came in";
    EXPECT_FALSE(closeAccepted) << "the backdrop refuses to close";
    EXPECT_FALSE(window.viewer()->backdropWidget()->isVisible());
    EXPECT_TRUE(window.isVisible()) << "the main window is back";
    EXPECT_TRUE(platform_.boxes.shown().empty());
    QCoreApplication::processEvents();
    EXPECT_NE(window.viewer(), nullptr) << "nothing is torn down";
    EXPECT_NE(window.controlPanel(), nullptr);

    waits = 0;
    platform_.pump.onWait = [&](std::uint32_t) {
        if (++waits == 2)
            window.viewer()->backdropWidget()->close();
    };
    window.onCommand(kCommandStart);
    EXPECT_EQ(waits, 2) << "a later show runs and is stopped the same way";
}

} // namespace
