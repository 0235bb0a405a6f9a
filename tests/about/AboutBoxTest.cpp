/*
 * Runs About boxes on a scripted pump and checks what they show, which input wakes or ends them,
 * and what result each run gives. At the start of a wait the pump calls back into the fixture,
 * which stores a snapshot of the open box and may then perform one pending action on it. A run
 * blocks until the box closes, so a test schedules its keys or its action first, then runs the
 * box, then examines the snapshots and the pump's record of waits and dispatched messages.
 */
#include "about/AboutBox.h"

#include <gtest/gtest.h>

#include <vector>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include "about/FigureFrames.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/AboutTemplate.h"
#include "tests/about/FigureTestSupport.h"

using namespace about_test;
using platform::Message;
using platform::WaitResult;
using platform::scripted::ScriptedEventPump;
namespace vk = platform::vk;

namespace {

constexpr std::uint32_t kFrameMs = 83;
constexpr std::uint32_t kWakeMask = 0xFD;
constexpr std::uint32_t kRunaway = 60'000; // a run still going by then is a fault
// Set as the box's window colour by runBox, so that the expected frames do not depend on the
// desktop's palette.
constexpr QRgb kBoxBackground = 0xFF336699;

// What the test saw at the start of one wait of the animation's pump.
struct Seen {
    std::uint32_t tick;
    bool visible;
    bool pumpActive;
    QImage left;
    QImage right;
};

// Finds the box through Qt because onAbout creates its own, which the test never gets hold of.
// Hidden boxes count too, so null means that no box exists, not just that none is visible.
AboutBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<AboutBox*>(widget))
            return box;
    }
    return nullptr;
}

QPushButton* okButton(AboutBox& box)
{
    return box.findChild<QPushButton*>();
}

// Ends a run that would otherwise never end (a lost close request, say), so
// that a fault fails the test instead of hanging it. Real time, but only as a
// backstop: no result depends on it.
class Watchdog {
public:
    Watchdog()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "the About box's run never ended";
            // No case expects -1, so a run ended here also fails its result check.
            if (AboutBox* box = openBox())
                box->done(-1);
        });
        timer_.start(kBackstopMs);
    }

private:
    static constexpr int kBackstopMs = 10'000;
    QTimer timer_;
};

// Sends the close event to the native window, not to the widget, so it takes the route of a close
// that comes from the window system.
void pressCloseBox(AboutBox& box)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(box.windowHandle(), &close);
}

// Runs About boxes on the scripted pump. At every wait the test looks at the
// open box (the one it made, or the one onAbout made) and may act on it once
// the clock reaches a tick.
class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        pump.onWait = [this](std::uint32_t tick) { atWait(tick); };
    }

    // Holds one action at a time; a second call replaces a pending one. It fires at the first wait
    // that starts at or after the tick: with waits starting at 581 and 664, an action set for 601
    // runs at 664.
    void actAt(std::uint32_t tick, std::function<void(AboutBox&)> action)
    {
        actionTick = tick;
        action_ = std::move(action);
    }

    int runBox()
    {
        AboutBox box(pump, display);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(kBoxBackground));
        box.setPalette(palette);
        // Lives until runBox returns, which destroys its timer, so it cannot fire into a later
        // run.
        const Watchdog watchdog;
        const int result = box.exec();
        afterRun(box);
        return result;
    }

    // Must be called while the box still exists; place and size are kept because the box is gone
    // once runBox returns.
    void afterRun(AboutBox& box)
    {
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.animating());
        EXPECT_FALSE(pump.pumpActive());
        boxPlace = box.pos();
        boxSize = box.size();
    }

    // The frames the left surface showed, wait by wait, after the first.
    std::vector<int> framesShown(QRgb background) const
    {
        std::vector<int> shown;
        // The first snapshot precedes any drawing, so entry i of the result belongs to seen[i +
        // 1]. An image matching no frame gives -1.
        for (std::size_t i = 1; i < seen.size(); ++i)
            shown.push_back(frameShown(seen[i].left, strip, background));
        return shown;
    }

    // Looks at snapshots from before the given tick and is true when there are none, so callers
    // that need a run to have happened must check that separately.
    bool visibleThroughout(std::uint32_t before) const
    {
        for (const Seen& s : seen) {
            if (s.tick < before && !s.visible)
                return false;
        }
        return true;
    }

    ScriptedEventPump pump;
    platform::scripted::ScriptedDisplay display { 800, 600 };
    const QImage strip = loadFigureStrip();
    std::vector<Seen> seen;
    std::uint32_t actionTick = 0;
    QPoint boxPlace;
    QSize boxSize;

private:
    void atWait(std::uint32_t tick)
    {
        AboutBox* box = openBox();
        ASSERT_NE(box, nullptr);
        // Stored before the action runs, so a snapshot never shows the effect of its own wait's
        // action.
        seen.push_back({ tick, box->isVisible(), pump.pumpActive(),
            box->surfaceImage(res::about::kLeftFigure), box->surfaceImage(res::about::kRightFigure) });
        // The action is cleared before it is called, so a wait entered from inside it cannot start
        // it again.
        if (action_ && tick >= actionTick)
            std::exchange(action_, nullptr)(*box);
        if (tick > kRunaway) {
            ADD_FAILURE() << "the box is still animating at tick " << tick;
            box->hide();
        }
    }

    std::function<void(AboutBox&)> action_;
};

TEST_F(AboutBoxTest, FiguresAreMirrorImagesSteppingThroughTheFramesFromFrameZero)
{
    // That is tick 2500, inside the wait that starts at 2490 when the clock starts at 0. Snapshots
    // at 0, 83 and so on up to 2490 make 31, enough for the twelve frames to come round again
    // twice.
    pump.charAt(30 * kFrameMs + 10, 'q');
    EXPECT_EQ(runBox(), 2);

    ASSERT_GT(seen.size(), 30u);
    EXPECT_TRUE(seen[0].left.isNull()) << "nothing is drawn before the first wait";
    const std::vector<int> shown = framesShown(kBoxBackground);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i], int(i % kFrames)) << "the background around the figure or its pixels are wrong";
        EXPECT_EQ(seen[i + 1].right, seen[i + 1].left.mirrored(true, false));
    }
}

TEST_F(AboutBoxTest, TheAnimationPumpIsActiveOnlyWhileTheFiguresTurn)
{
    pump.charAt(5 * kFrameMs + 10, ' ');
    runBox();
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen)
        EXPECT_TRUE(s.pumpActive) << "at tick " << s.tick;
}

TEST_F(AboutBoxTest, TheBoxIsCentredOnTheScreenAndCaptioned)
{
    // The title is read during the first wait, while the box is open; the position is compared
    // after the run from what afterRun kept.
    actAt(0, [](AboutBox& box) { EXPECT_EQ(box.windowTitle(), QString("Lumaro Slide Show")); });
    pump.charAt(kFrameMs, 'x');
    runBox();
    EXPECT_EQ(boxPlace, QPoint((800 - boxSize.width()) / 2, (600 - boxSize.height()) / 2));
}

// Every wait lasts the whole 83 ms when only the mouse moves; a key ends its
// wait at once.
TEST_F(AboutBoxTest, MouseMovementDoesNotWakeTheWaitButAKeyDoes)
{
    pump.mouseMoveAt(100);
    pump.mouseMoveAt(250);
    pump.mouseMoveAt(251);
    pump.keyAt(400, vk::kLeft);
    pump.charAt(1000, 'x');
    runBox();

    bool wokenByKey = false;
    for (const auto& wait : pump.waits()) {
        EXPECT_EQ(wait.timeoutMs, kFrameMs);
        EXPECT_EQ(wait.wakeMask, kWakeMask);
        // The key cuts short the wait that began at 332, and the next ones count from 400: 483,
        // 566 and so on to 981. The wait in which the character arrives at 1000 is left out of the
        // length check, since it too ends early.
        if (wait.endTick == 400) {
            wokenByKey = true;
            EXPECT_EQ(wait.result, WaitResult::Input);
        } else if (wait.endTick < 1000) {
            EXPECT_EQ(wait.endTick - wait.startTick, kFrameMs) << "a wait from tick " << wait.startTick;
            EXPECT_EQ(wait.result, WaitResult::TimedOut);
        }
    }
    EXPECT_TRUE(wokenByKey);
}

// Keys that produce no character are delivered and change nothing; the
// character key long after them ends the run.
TEST_F(AboutBoxTest, KeysWithoutACharacterDoNotCloseTheBox)
{
    pump.keyAt(100, vk::kLeft);
    pump.keyAt(300, vk::kF5);
    pump.keyAt(500, vk::kShift);
    pump.arriveAt(510, Message { platform::kKeyUp, vk::kShift, 0 });
    pump.charAt(1500, 'x');
    EXPECT_EQ(runBox(), 2);

    EXPECT_TRUE(visibleThroughout(1500));
    std::vector<std::uint32_t> delivered;
    for (const Message& m : pump.dispatched())
        delivered.push_back(m.code);
    // Shift appears twice, for its press and its release. The closing character is absent because
    // the box takes it without dispatching it.
    EXPECT_EQ(delivered, (std::vector<std::uint32_t> { vk::kLeft, vk::kF5, vk::kShift, vk::kShift }));
    EXPECT_GE(pump.waits().back().endTick, 1500u);
}

// Each case sets either script or action and leaves the other null; the tests choose by whether
// script is set.
struct CloseCase {
    const char* name;
    std::function<void(ScriptedEventPump&, std::uint32_t)> script; // input at a tick
    std::function<void(AboutBox&)> action; // or an action at that tick
    int result;
};

void typeKey(ScriptedEventPump& pump, std::uint32_t tick, std::uint32_t key, std::uint32_t character)
{
    pump.keyAt(tick, key, character);
}

const std::vector<CloseCase>& closeCases()
{
    static const std::vector<CloseCase> cases = {
        { "letter", [](auto& p, auto t) { typeKey(p, t, 'A', 'a'); }, nullptr, 2 },
        { "digit", [](auto& p, auto t) { typeKey(p, t, '7', '7'); }, nullptr, 2 },
        { "Esc", [](auto& p, auto t) { typeKey(p, t, vk::kEscape, 27); }, nullptr, 2 },
        { "Enter", [](auto& p, auto t) { typeKey(p, t, vk::kEnter, 13); }, nullptr, 2 },
        { "Space", [](auto& p, auto t) { typeKey(p, t, vk::kSpace, ' '); }, nullptr, 2 },
        { "Tab", [](auto& p, auto t) { typeKey(p, t, vk::kTab, '\t'); }, nullptr, 2 },
        { "Backspace", [](auto& p, auto t) { typeKey(p, t, vk::kBackspace, 8); }, nullptr, 2 },
        { "character alone", [](auto& p, auto t) { p.charAt(t, 'z'); }, nullptr, 2 },
        { "close box", nullptr, pressCloseBox, 2 },
        { "OK clicked", nullptr, [](AboutBox& box) { QTest::mouseClick(okButton(box), Qt::LeftButton); }, 1 },
    };
    return cases;
}

TEST_F(AboutBoxTest, CharacterKeysAndTheCloseBoxEndTheRunWithTwoAndOkWithOne)
{
    for (const CloseCase& c : closeCases()) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // The pump is shared by all the cases, so its dispatched list keeps growing and its clock
        // runs on. Each case therefore checks the messages from this index onward and places its
        // input relative to the current tick.
        const std::size_t deliveredBefore = pump.dispatched().size();
        const std::uint32_t at = pump.tickCount() + 7 * kFrameMs + 20;
        if (c.script)
            c.script(pump, at);
        else
            actAt(at, c.action);
        EXPECT_EQ(runBox(), c.result);
        EXPECT_TRUE(visibleThroughout(at));
        EXPECT_LE(pump.tickCount(), at + 2 * kFrameMs) << "the run ends within a frame or two";
        for (std::size_t i = deliveredBefore; i < pump.dispatched().size(); ++i)
            EXPECT_NE(pump.dispatched()[i].kind, platform::kChar) << "a character is never delivered";
    }
}

TEST_F(AboutBoxTest, ActivationStepRunsAfterTheBoxIsGoneHoweverItCloses)
{
    for (const CloseCase& c : closeCases()) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const std::uint32_t at = pump.tickCount() + 3 * kFrameMs;
        if (c.script)
            c.script(pump, at);
        else
            actAt(at, c.action);
        int activations = 0;
        const Watchdog watchdog;
        const int result = AboutBox::onAbout(pump, display, [&] {
            ++activations;
            // Checked inside the callback, because after onAbout returns the box would be gone in
            // either order.
            EXPECT_EQ(openBox(), nullptr) << "the box is destroyed before the activation step";
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(activations, 1);
        EXPECT_FALSE(seen.empty());
    }
}

TEST_F(AboutBoxTest, AReopenedBoxStartsAgainAtFrameZero)
{
    // The test cannot give onAbout's box a palette of its own, so the figures are compared over
    // the application's window colour.
    const QRgb background = QApplication::palette().color(QPalette::Window).rgb();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        seen.clear();
        pump.charAt(pump.tickCount() + 5 * kFrameMs + 10, 'x');
        const Watchdog watchdog;
        AboutBox::onAbout(pump, display, nullptr);
        const std::vector<int> shown = framesShown(background);
        ASSERT_GE(shown.size(), 5u);
        // Six frames after the blank first snapshot. A frame counter that survived the first box
        // would make the second list start at another number.
        EXPECT_EQ(shown, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    }
}

} // namespace
