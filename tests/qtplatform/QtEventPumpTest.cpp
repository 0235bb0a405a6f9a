/*
 * Drives one event pump against real widgets: tests post Qt events, directly or through a delayed
 * helper, then check what the wait returned, how long it took, and where the input ended up. Keys
 * delivered while a pump is begun go into the pump's queue, where a peek reads them as messages;
 * mouse moves, queued calls, timers and paints still reach their windows. A message read this way
 * gets to a widget if it is dispatched, and unread keys go on to a window or to the next pump
 * after the last end. The timing checks pair a short expected delay with a long time-out, so a
 * missed wake-up shows as seconds, not as a few milliseconds.
 */
#include "platform/QtEventPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QShortcut>
#include <QTest>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>

#include "tests/qtplatform/PumpTestSupport.h"

using namespace platform;
using namespace qtplatform_test;
using namespace std::chrono_literals;

namespace {

// Loose bounds: the wait is meant to be accurate to a millisecond or two (the
// benchmark measures it), but a loaded test machine must never fail a test.
// The faults these tests catch are a wait that sleeps on to its time-out (1
// to 5 s) when it should end, or never ends; a machine running several
// builds at once has delayed a wake-up by over 60 ms.
constexpr double kLateness = 400;
// A wait may measure up to one millisecond short and still pass: a 20 ms wait is accepted from 19
// ms on.
constexpr double kEarliness = 1;

// GoogleTest builds a new fixture for each test, so counts, queue and pump depth start afresh.
// Members are destroyed in reverse order: the delayed helpers go first, then the pump, then the
// windows they refer to.
class QtEventPumpTest : public testing::Test {
public:
    void SetUp() override
    {
        // The show, expose and first paint events are delivered here, so that they do not fall
        // into the first wait a test measures.
        window.show();
        QCoreApplication::processEvents();
    }

    // The event must come from new: postEvent takes ownership and Qt deletes it after delivery.
    // postEvent may be called from any thread, which is what lets the delayed helpers use this
    // method.
    void post(QEvent* event) { QCoreApplication::postEvent(&window, event); }
    // The event is made here, on the main thread: input devices are made on
    // first use and belong to the thread that makes them.
    void postLater(std::chrono::milliseconds delay, QEvent* event)
    {
        // Keeping the helper in pending lets it outlive this call; it would otherwise be destroyed
        // before its delay is over. The lambda holds a plain pointer, which passes to Qt's queue
        // when the post runs.
        pending.push_back(std::make_shared<Later>(delay, [this, event] { post(event); }));
    }

    // Reads until a peek finds nothing, removing the messages in the order they were queued. Since
    // a peek also delivers pending events to their windows, a call here brings the windows'
    // counters up to date even when it returns an empty list.
    std::vector<Message> drain()
    {
        std::vector<Message> read;
        Message message;
        while (pump.peekMessage(message))
            read.push_back(message);
        return read;
    }

    InputRecorder window;
    InputRecorder shown; // hidden until a test shows it
    QtEventPump pump;
    std::vector<std::shared_ptr<Later>> pending; // input arriving from other threads
};

// Measures each wait on two clocks, the test's own and the pump's tick counter, so that a drift
// between the wait and tickCount() shows as well as a wrong duration.
TEST_F(QtEventPumpTest, TimesOutOnTime)
{
    for (std::uint32_t timeout : { 20u, 83u, 250u }) {
        const auto start = Clock::now();
        const std::uint32_t startTick = pump.tickCount();
        EXPECT_EQ(pump.waitForInput(timeout, wake::kAllInput), WaitResult::TimedOut);
        const double elapsed = msSince(start);
        // Unsigned subtraction gives the right span even if the counter wraps between the two
        // readings: from 4294967290 to 14 it yields 20.
        const std::uint32_t ticks = pump.tickCount() - startTick;
        std::cout << "[ measured ] wait of " << timeout << " ms took " << elapsed << " ms (" << ticks
                  << " ticks)\n";
        EXPECT_GE(elapsed, timeout - kEarliness);
        EXPECT_LT(elapsed, timeout + kLateness);
        // Ticks are whole milliseconds, so a span can come out one short: readings at 100.0 and
        // 119.95 ms count as 100 and 119, that is 19 for a wait of 20. Adding to the left side,
        // not subtracting from the right, keeps the comparison unsigned without a risk of
        // wrapping.
        EXPECT_GE(ticks + 1, timeout);
        EXPECT_LT(ticks, timeout + kLateness);
    }
}

// A zero time-out still has to deliver what is pending before it answers, or the key posted
// between the two calls would not be noticed.
TEST_F(QtEventPumpTest, ZeroTimeoutLooksWithoutSleeping)
{
    const auto start = Clock::now();
    EXPECT_EQ(pump.waitForInput(0, wake::kAllInput), WaitResult::TimedOut);
    post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    // The key was posted before the pump began but is delivered inside the wait below. Capture is
    // decided at delivery, so the key is queued for the pump all the same.
    PumpScope scope(pump);
    EXPECT_EQ(pump.waitForInput(0, wake::kKey), WaitResult::Input);
    EXPECT_LT(msSince(start), kLateness);
}

// Follows one key through the whole path: posted from the helper during the sleep, captured, read
// as a key-down, translated, and read again as a character.
TEST_F(QtEventPumpTest, KeyArrivingDuringTheWaitWakesItAndReadsAsKeyDownThenCharacter)
{
    PumpScope scope(pump);
    const auto start = Clock::now();
    postLater(30ms, keyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
    EXPECT_EQ(pump.waitForInput(5000, wake::kKey), WaitResult::Input);
    const double elapsed = msSince(start);
    std::cout << "[ measured ] woken by a key posted after 30 ms at " << elapsed << " ms\n";
    // The lower bound matters as much as the upper one: returning before the 30 ms are over would
    // mean that something other than the key ended the wait.
    EXPECT_GE(elapsed, 30 - kEarliness);
    EXPECT_LT(elapsed, 30 + kLateness);

    Message message;
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kKeyDown);
    // The code names the key and is that of the capital letter, 80 for P, though no Shift is held.
    // The character is what was typed, 112 for a small p.
    EXPECT_EQ(message.code, 80u);
    EXPECT_EQ(message.character, 112u);
    // Translating queues a second message for the character, which the next peek returns. That
    // message carries the character, 112, as its code, unlike the key-down with its 80.
    pump.translateMessage(message);
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kChar);
    EXPECT_EQ(message.code, 112u);
    EXPECT_FALSE(pump.peekMessage(message));
    EXPECT_TRUE(window.presses.empty()) << "a captured key must not reach its widget";
}

// Sends the same mouse move into two waits that differ in their masks. In both the window receives
// the move; the mask decides solely whether the wait returns for it.
TEST_F(QtEventPumpTest, MouseMoveWakesOnlyAWaitWhoseMaskAdmitsIt)
{
    PumpScope scope(pump);
    {
        const auto start = Clock::now();
        postLater(20ms, mouseMove(window));
        // 0xFD has all of its low eight bits set but 0x02, and a mouse move does not end a wait
        // with this mask. The move comes at 20 ms, so a wait that gave way to it would fail the
        // 149 ms lower bound.
        EXPECT_EQ(pump.waitForInput(150, 0xFD), WaitResult::TimedOut);
        EXPECT_GE(msSince(start), 150 - kEarliness);
    }
    EXPECT_EQ(window.moves, 1) << "the move still reaches the window during the wait";
    {
        const auto start = Clock::now();
        postLater(20ms, mouseMove(window));
        EXPECT_EQ(pump.waitForInput(5000, wake::kAllInput), WaitResult::Input);
        EXPECT_LT(msSince(start), 20 + kLateness);
    }
    EXPECT_EQ(window.moves, 2);
    EXPECT_TRUE(drain().empty()) << "only keys are queued";
}

// One row of the wake-up table. The mask admits a single class, so a wait that returns in time was
// ended by that class and not by a neighbour.
struct WakeCase {
    const char* name;
    std::uint32_t mask;
    // Makes input of the class arrive about 20 ms into the wait.
    std::function<void(QtEventPumpTest&)> arrange;
};

TEST_F(QtEventPumpTest, EachWakeClassWakesAWaitThatAdmitsIt)
{
    // Wraps a function that makes an event into an arrange step. The event is made when arrange
    // runs, on the main thread just before the wait; the posting alone happens 20 ms later on the
    // helper.
    auto fromThread = [](const std::function<QEvent*(QtEventPumpTest&)>& make) {
        return [make](QtEventPumpTest& test) { test.postLater(20ms, make(test)); };
    };
    // A queued invokeMethod posts an event to the window's thread, so it can be started from the
    // helper and still runs on the main thread. The called function is empty because its arrival
    // is what should end the wait.
    auto queuedCall = [](QtEventPumpTest& test) {
        test.pending.push_back(std::make_shared<Later>(20ms, [&test] {
            QMetaObject::invokeMethod(
                &test.window, [] {}, Qt::QueuedConnection);
        }));
    };
    const WakeCase cases[] = {
        { "key", wake::kKey,
            fromThread([](QtEventPumpTest&) { return keyEvent(QEvent::KeyPress, Qt::Key_A); }) },
        { "mouse move", wake::kMouseMove,
            fromThread([](QtEventPumpTest& t) { return mouseMove(t.window); }) },
        { "mouse button", wake::kMouseButton, fromThread([](QtEventPumpTest& t) -> QEvent* {
             // A press needs the point both in the window's own coordinates and on the screen, and
             // Qt wants the pressed button twice: as the cause of the event and in the set of
             // buttons now down.
             const QPointF at(5, 5);
             return new QMouseEvent(QEvent::MouseButtonPress, at, t.window.mapToGlobal(at), Qt::LeftButton,
                 Qt::LeftButton, Qt::NoModifier);
         }) },
        { "user event", wake::kPosted,
            fromThread([](QtEventPumpTest&) { return new QEvent(QEvent::User); }) },
        { "queued call", wake::kPosted, queuedCall },
    };
    PumpScope scope(pump);
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        // The clock starts before the input is arranged, so making the event and starting the
        // helper count towards the measured time.
        c.arrange(*this);
        EXPECT_EQ(pump.waitForInput(5000, c.mask), WaitResult::Input);
        EXPECT_LT(msSince(start), 20 + kLateness);
        // Drops the used helper and empties the queue, so the key captured in the first case is
        // not left over for the cases after it.
        pending.clear();
        drain();
    }
}

// Timers, repaints and exposures are the program's own work: they are
// delivered during the wait but never end it, whatever the mask.
TEST_F(QtEventPumpTest, TheProgramsOwnTimersPaintsAndExposuresNeverWake)
{
    struct Case {
        const char* name;
        // Runs inside the timer callback, hence on the main thread and in the middle of the wait,
        // where a test body itself cannot act.
        std::function<void(QtEventPumpTest&)> during; // run 20 ms into the wait
    };
    const Case cases[] = {
        { "timer", [](QtEventPumpTest&) {} },
        { "update", [](QtEventPumpTest& t) { t.window.update(); } },
        { "a window shown", [](QtEventPumpTest& t) { t.shown.show(); } },
    };
    constexpr std::uint32_t kTimeoutMs = 100;
    PumpScope scope(pump);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        // The timer is itself the first case, which is why that row has an empty body. Its lambda
        // refers to locals of this loop pass; they are still alive when it fires, about 20 ms into
        // a 100 ms wait.
        QTimer::singleShot(20, &window, [&] {
            c.during(*this);
            ran = true;
        });
        const auto start = Clock::now();
        EXPECT_EQ(pump.waitForInput(kTimeoutMs, wake::kAllInput), WaitResult::TimedOut);
        EXPECT_GE(msSince(start), kTimeoutMs - kEarliness);
        // Without this check a wait that held back timers until it returned would pass, having had
        // nothing to resist.
        EXPECT_TRUE(ran);
    }
    EXPECT_TRUE(shown.isVisible());
}

// The time-out is 4294966796 ms, almost 50 days, which an int would hold as -500. A wait that
// passed it on to a timer in that form could return at once, so the lower bound checks that it
// really slept until the key came.
TEST_F(QtEventPumpTest, TimeoutBeyondTheTimersRangeStillSleepsUntilInput)
{
    PumpScope scope(pump);
    // A paused show passes a negative remaining time as an unsigned time-out.
    const std::uint32_t almostForever = 0u - 500u;
    const auto start = Clock::now();
    postLater(20ms, keyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    EXPECT_EQ(pump.waitForInput(almostForever, wake::kKey), WaitResult::Input);
    EXPECT_GE(msSince(start), 20 - kEarliness);
}

TEST_F(QtEventPumpTest, AnimationKeepsItsPaceUnderMouseMovesAndItsOwnPaints)
{
    // A frame loop as the About box runs it: wait 83 ms for anything but mouse
    // moves, invalidate and repaint, empty the queue. Neither the mouse moving
    // all the time nor the frame's own paint requests may speed it up.
    constexpr int kFrameMs = 83;
    constexpr int kFrames = 6;
    // The moves arrive at 0, 10 and so on up to 490 ms, which covers nearly the whole run of six
    // frames at 83 ms, 498 ms in all. No frame is left without mouse traffic.
    for (int i = 0; i < 50; ++i)
        postLater(std::chrono::milliseconds(10 * i), mouseMove(window));
    PumpScope scope(pump);
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        // The result is not looked at, because the total time judges the loop: a wait cut short by
        // a move or a paint makes the sum fall below 497 ms.
        pump.waitForInput(kFrameMs, 0xFD);
        // update() asks for a paint later while repaint() paints at once, so a frame raises both
        // kinds of paint work just before the next wait starts.
        window.update();
        window.repaint();
        drain();
    }
    const double elapsed = msSince(start);
    std::cout << "[ measured ] " << kFrames << " frames of " << kFrameMs << " ms took " << elapsed << " ms\n";
    EXPECT_GE(elapsed, kFrames * kFrameMs - kEarliness);
    // Shows that the moves were delivered during the loop and not merely held back, which would
    // also have kept the pace.
    EXPECT_GT(window.moves, 0);
}

// No pump is begun here, so this also shows that a wait works without one. The call is run in both
// halves; the mask changes the result, not the delivery.
TEST_F(QtEventPumpTest, QueuedCallRunsDuringTheWaitAndWakesOnlyForPosted)
{
    int calls = 0;
    auto call = [&] {
        QMetaObject::invokeMethod(
            &window, [&] { ++calls; }, Qt::QueuedConnection);
    };
    {
        // The helper lives in this block, so it is gone before the count is checked and before the
        // second one starts.
        Later posted(20ms, call);
        EXPECT_EQ(pump.waitForInput(120, wake::kKey), WaitResult::TimedOut);
    }
    EXPECT_EQ(calls, 1);
    {
        const auto start = Clock::now();
        Later posted(20ms, call);
        EXPECT_EQ(pump.waitForInput(5000, wake::kPosted), WaitResult::Input);
        EXPECT_LT(msSince(start), 20 + kLateness);
    }
    EXPECT_EQ(calls, 2);
}

// A wait answers to input that is new since the queue was last examined, not to the mere presence
// of messages. Both a wait that returned and a peek count as examining it.
TEST_F(QtEventPumpTest, InputQueuedBeforeTheWaitReturnsAtOnceUntilTheQueueIsExamined)
{
    PumpScope scope(pump);
    post(keyEvent(QEvent::KeyPress, Qt::Key_Escape));
    const auto start = Clock::now();
    EXPECT_EQ(pump.waitForInput(5000, wake::kAllInput), WaitResult::Input);
    EXPECT_LT(msSince(start), kLateness);
    // Seen, though not removed: the next wait sleeps its time.
    EXPECT_EQ(pump.waitForInput(40, wake::kAllInput), WaitResult::TimedOut);

    post(keyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    Message message;
    // The peek first delivers what is pending, so the space is captured behind the Esc, and then
    // returns the older of the two. The space is thereby seen as well, and the next wait sleeps
    // its 40 ms although a message is still queued.
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.code, vk::kEscape);
    EXPECT_EQ(pump.waitForInput(40, wake::kAllInput), WaitResult::TimedOut)
        << "the space arrived before the queue was last examined";
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.code, vk::kSpace);
}

// A false result means that no key was captured, not that nothing happened: the call and the move
// were both delivered by this one peek.
TEST_F(QtEventPumpTest, PeekDeliversPendingEventsToTheirWindows)
{
    PumpScope scope(pump);
    int calls = 0;
    QMetaObject::invokeMethod(
        &window, [&] { ++calls; }, Qt::QueuedConnection);
    post(mouseMove(window));
    Message message;
    EXPECT_FALSE(pump.peekMessage(message));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(window.moves, 1);
}

// One row of the key table: the first five fields describe the Qt event that is posted, the last
// three the message expected from it.
struct KeyCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::uint32_t kind;
    // Names the key whatever it types: Ctrl+H gives 72 for H and Backspace gives 8, though both
    // carry the same text. It is 0 where the key has no code here, as for the non-ASCII letter.
    std::uint32_t code;
    // Zero when the key types nothing, when Alt is held, and for the releases in the table.
    std::uint32_t character;
};

TEST_F(QtEventPumpTest, KeysReadAsTheirVirtualKeysAndCharacters)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Some rows cannot be met by copying Qt's values. Keypad 5 is 96 + 5 = 101 while the digit is
    // 53, and Shift+1 arrives as the exclamation mark but must give the digit's 49. Ctrl+S has to
    // yield 83 - 64 = 19 even when Qt supplies no text, as Enter has to yield 13. Delete comes
    // with the text 0x7f and must still give no character.
    const KeyCase cases[] = {
        { "Esc", QEvent::KeyPress, Qt::Key_Escape, none, "\x1b", kKeyDown, 27, 27 },
        { "Backspace", QEvent::KeyPress, Qt::Key_Backspace, none, "\b", kKeyDown, 8, 8 },
        { "Enter", QEvent::KeyPress, Qt::Key_Return, none, "\r", kKeyDown, 13, 13 },
        { "keypad Enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r", kKeyDown, 13, 13 },
        { "Enter without text", QEvent::KeyPress, Qt::Key_Return, none, "", kKeyDown, 13, 13 },
        { "Pause", QEvent::KeyPress, Qt::Key_Pause, none, "", kKeyDown, 19, 0 },
        { "Space", QEvent::KeyPress, Qt::Key_Space, none, " ", kKeyDown, 32, 32 },
        { "F1", QEvent::KeyPress, Qt::Key_F1, none, "", kKeyDown, 112, 0 },
        { "F2", QEvent::KeyPress, Qt::Key_F2, none, "", kKeyDown, 113, 0 },
        { "F8", QEvent::KeyPress, Qt::Key_F8, none, "", kKeyDown, 119, 0 },
        { "F12", QEvent::KeyPress, Qt::Key_F12, none, "", kKeyDown, 123, 0 },
        { "Scroll Lock", QEvent::KeyPress, Qt::Key_ScrollLock, none, "", kKeyDown, 145, 0 },
        { "Left", QEvent::KeyPress, Qt::Key_Left, none, "", kKeyDown, 37, 0 },
        { "Down", QEvent::KeyPress, Qt::Key_Down, none, "", kKeyDown, 40, 0 },
        { "Shift", QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "", kKeyDown, 16, 0 },
        { "Delete types nothing", QEvent::KeyPress, Qt::Key_Delete, none, "\x7f", kKeyDown, 46, 0 },
        { "w", QEvent::KeyPress, Qt::Key_W, none, "w", kKeyDown, 87, 119 },
        { "Shift+P", QEvent::KeyPress, Qt::Key_P, Qt::ShiftModifier, "P", kKeyDown, 80, 80 },
        { "digit", QEvent::KeyPress, Qt::Key_5, none, "5", kKeyDown, 53, 53 },
        { "keypad digit", QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5", kKeyDown, 101, 53 },
        { "Shift+1", QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!", kKeyDown, 49, 33 },
        { "Ctrl+S", QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13", kKeyDown, 83, 19 },
        { "Ctrl+S without text", QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "", kKeyDown, 83, 19 },
        { "Ctrl+H", QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier, "\b", kKeyDown, 72, 8 },
        { "Ctrl+M", QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, "\r", kKeyDown, 77, 13 },
        { "Alt+S is a system key", QEvent::KeyPress, Qt::Key_S, Qt::AltModifier, "s", kSysKeyDown, 83, 0 },
        { "non-ASCII letter", QEvent::KeyPress, Qt::Key_Eacute, none, "\u00e9", kKeyDown, 0, 0xE9 },
        { "release", QEvent::KeyRelease, Qt::Key_F8, none, "", kKeyUp, 119, 0 },
        { "release with Alt", QEvent::KeyRelease, Qt::Key_F8, Qt::AltModifier, "", kSysKeyUp, 119, 0 },
    };
    PumpScope scope(pump);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        post(keyEvent(c.type, c.key, c.modifiers, QString::fromUtf8(c.text)));
        const std::vector<Message> read = drain();
        // One message per event, since nothing here calls translateMessage and the character stays
        // a field of the key message. The assertion also guards the accesses to read[0] below.
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].kind, c.kind);
        EXPECT_EQ(read[0].code, c.code);
        EXPECT_EQ(read[0].character, c.character);
    }
    EXPECT_TRUE(window.presses.empty());
    EXPECT_EQ(window.releases, 0);
}

// Qt reports a held key as pairs of release and press, both flagged as repeats. The flagged
// release is dropped and the flagged press kept, so four events become three messages: down, down,
// up.
TEST_F(QtEventPumpTest, HeldKeyRepeatsAsKeyDownsAlone)
{
    PumpScope scope(pump);
    post(keyEvent(QEvent::KeyPress, Qt::Key_Right));
    post(keyEvent(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, {}, true));
    post(keyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, {}, true));
    post(keyEvent(QEvent::KeyRelease, Qt::Key_Right));
    const std::vector<Message> read = drain();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].kind, kKeyDown);
    EXPECT_EQ(read[1].kind, kKeyDown);
    EXPECT_EQ(read[2].kind, kKeyUp);
}

// Takes keys through the three states in turn: before a pump they go to the window, during it to
// the queue, and after it the unread ones go to the window again.
TEST_F(QtEventPumpTest, KeysReachWidgetsOutsideAPumpAndInOrderAfterIt)
{
    post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    Message message;
    EXPECT_FALSE(pump.peekMessage(message));
    ASSERT_EQ(window.presses.size(), 1u);

    pump.beginPump();
    post(keyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    post(keyEvent(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c"));
    post(keyEvent(QEvent::KeyRelease, Qt::Key_C));
    // This peek captures all three events but removes the B alone, which leaves the C and its
    // release for endPump to pass on.
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.code, unsigned('B'));
    EXPECT_EQ(window.presses.size(), 1u);
    // What the pump left unread goes on to the widgets, as the main loop would
    // deliver it; what it read and did not dispatch never does.
    pump.endPump();
    // The keys left over need a turn of the event loop to arrive; the counts are checked after it.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.presses.size(), 2u);
    EXPECT_EQ(window.presses[1].first, Qt::Key_C);
    EXPECT_EQ(window.presses[1].second, "c");
    EXPECT_EQ(window.releases, 1);
}

// A show's pump ends as its backdrop goes: the keys it left (an S typed
// right after the Esc that stopped it) and those the window system still
// sends to the gone backdrop wait for the window that takes the keyboard next,
// the main window coming back however late its window manager gives it the
// keyboard, and reach its shortcuts in order, as the main loop would deliver
// them.
TEST_F(QtEventPumpTest, KeysLeftAsTheirWindowGoesReachTheWindowThatTakesTheKeyboardNext)
{
    // The fixture's second window plays the part of the backdrop, and the fixture's main window
    // that of the program's own window.
    InputRecorder& backdrop = shown;
    backdrop.show();
    backdrop.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&backdrop));
    // Both shortcuts append to one string, so it records their order as well as their number.
    std::string typed;
    QShortcut s(QKeySequence(Qt::Key_S), &window);
    QObject::connect(&s, &QShortcut::activated, [&] { typed += 's'; });
    QShortcut t(QKeySequence(Qt::Key_T), &window);
    QObject::connect(&t, &QShortcut::activated, [&] { typed += 't'; });

    pump.beginPump();
    QCoreApplication::postEvent(&backdrop, keyEvent(QEvent::KeyPress, Qt::Key_Escape));
    QCoreApplication::postEvent(&backdrop, keyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s"));
    Message message;
    // The S is captured by the same peek that returns the Esc, so it is already in the queue when
    // the backdrop goes.
    ASSERT_TRUE(pump.peekMessage(message));
    ASSERT_EQ(message.code, vk::kEscape);
    // Hiding comes before the end of the pump, so the leftover S finds its own window gone. In the
    // other order it could be passed on to the backdrop, which is still up.
    backdrop.hide();
    pump.endPump();
    // The T goes to the backdrop's QWindow, not to the widget, since that is where Qt delivers
    // keys from the window system.
    QCoreApplication::postEvent(
        backdrop.windowHandle(), keyEvent(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t"));
    // Longer than any fixed wait for the focus would reasonably be.
    QTest::qWait(1500);
    EXPECT_EQ(typed, "") << "no window has taken the keyboard yet";

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keeps the event loop running for up to three seconds until both keys have arrived;
    // activation alone does not mean that they were already delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return typed.size() == 2; }, 3000));
    EXPECT_EQ(typed, "st") << "the keys reached the main window's shortcuts, in order";
    EXPECT_TRUE(backdrop.presses.empty());
}

// Keys left with no window to take them are the first a pump that begins
// meanwhile reads; keys typed at windows that stay up still reach them.
TEST_F(QtEventPumpTest, KeysLeftWithNoWindowToTakeThemGoToTheNextPump)
{
    shown.show();
    pump.beginPump();
    QCoreApplication::postEvent(&shown, keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    // Captures the A while its window is still visible, without reading it from the queue.
    QCoreApplication::processEvents();
    shown.hide();
    pump.endPump();
    // No pump is active now, so the B goes straight to its visible window. The A waiting for a
    // taker must neither hold it up nor slip in with it.
    QCoreApplication::postEvent(&window, keyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.presses.size(), 1u);
    EXPECT_EQ(window.presses[0].first, Qt::Key_B);
    pump.beginPump();
    Message message;
    // The A was typed at a window that is gone, before this pump began, and is still its first
    // message. The failed peek after it shows that it is handed over once.
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.code, unsigned('A'));
    EXPECT_FALSE(pump.peekMessage(message));
    pump.endPump();
    EXPECT_TRUE(shown.presses.empty());
}

// Begins and ends are counted, so one end after two begins leaves the capture on, and the posted
// key is still queued. The second end switches it off.
TEST_F(QtEventPumpTest, PumpsNest)
{
    pump.beginPump();
    pump.beginPump();
    pump.endPump();
    EXPECT_TRUE(pump.pumpActive());
    post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_EQ(drain().size(), 1u);
    pump.endPump();
    EXPECT_FALSE(pump.pumpActive());
    pump.endPump(); // unmatched: no effect
    EXPECT_FALSE(pump.pumpActive());
}

TEST_F(QtEventPumpTest, DispatchDeliversTheReadKeyOnceAndCharactersNotAgain)
{
    PumpScope scope(pump);
    post(keyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
    post(keyEvent(QEvent::KeyRelease, Qt::Key_P));
    Message message;
    ASSERT_TRUE(pump.peekMessage(message));
    // The release was captured by the peek above, yet the character is read before it below.
    // Translating therefore has to put the character ahead of what is already queued.
    pump.translateMessage(message);
    // Sends the key that was read to its window, text included. The pump gives it up on the first
    // dispatch, which is why the repeated one finds nothing to deliver.
    pump.dispatchMessage(message);
    pump.dispatchMessage(message); // a second dispatch of the same message delivers nothing
    ASSERT_EQ(window.presses.size(), 1u);
    EXPECT_EQ(window.presses[0].first, Qt::Key_P);
    EXPECT_EQ(window.presses[0].second, "p");

    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kChar);
    pump.dispatchMessage(message);
    EXPECT_EQ(window.presses.size(), 1u) << "the character came with the press";

    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kKeyUp);
    // A dispatch is matched against the message last read. The mismatch must also leave the real
    // release in place, since the next dispatch still delivers it.
    pump.dispatchMessage(Message { kKeyUp, vk::kEscape, 0 }); // not the message read: dropped
    EXPECT_EQ(window.releases, 0);
    pump.dispatchMessage(message);
    EXPECT_EQ(window.releases, 1);
    EXPECT_FALSE(pump.peekMessage(message)) << "a delivered key is not captured again";
}

TEST_F(QtEventPumpTest, ShortcutsDoNotFireInsideAPump)
{
    int fired = 0;
    QShortcut shortcut(QKeySequence(Qt::Key_S), &window);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++fired; });
    window.activateWindow();
    // Qt matches a window's shortcuts while that window is active, so without this wait the check
    // outside the pump could fail for lack of focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    post(keyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s"));
    QCoreApplication::processEvents();
    ASSERT_EQ(fired, 1) << "the shortcut works outside a pump";

    PumpScope scope(pump);
    post(keyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s"));
    Message message;
    ASSERT_TRUE(pump.peekMessage(message));
    // Even a dispatched key arrives as a plain press and does not go through the shortcuts. It is
    // the one press recorded, because the first S was used up by the shortcut.
    pump.dispatchMessage(message);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(window.presses.size(), 1u);
}

TEST_F(QtEventPumpTest, SuspendedCaptureLetsKeysThrough)
{
    PumpScope scope(pump);
    {
        // Capture is off until this block ends, although the pump stays begun. The same key is
        // posted inside and after the block: the first goes to the window, the second to the
        // queue.
        CaptureSuspension suspension(&pump);
        post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        EXPECT_TRUE(drain().empty());
    }
    EXPECT_EQ(window.presses.size(), 1u);
    post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_EQ(drain().size(), 1u);
    EXPECT_EQ(window.presses.size(), 1u);
}

// A show holds a pump from its start to its end; each wait nests inside it,
// and a box between two waits suspends the capture.
TEST_F(QtEventPumpTest, KeysLeftByAWaitOutlastABoxAndEndTheNextWaitAtOnce)
{
    // This outer scope keeps the pump active when the inner one ends, so the Esc left over there
    // stays queued and is not passed on to the window.
    PumpScope show(pump);
    post(keyEvent(QEvent::KeyPress, Qt::Key_Backspace));
    post(keyEvent(QEvent::KeyPress, Qt::Key_Escape));
    {
        PumpScope wait(pump);
        EXPECT_EQ(pump.waitForInput(1000, wake::kKey), WaitResult::Input);
        Message message;
        ASSERT_TRUE(pump.peekMessage(message));
        EXPECT_EQ(message.code, vk::kBackspace) << "the reader stops here, the Esc left queued";
    }
    post(keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a")); // typed before the box came up
    {
        // The A is posted but not yet delivered at this point. It has to be taken into the queue
        // as the suspension begins, or the event loop below would hand it to the box together with
        // the Y.
        CaptureSuspension box(&pump);
        post(keyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y"));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(window.presses.size(), 1u);
    EXPECT_EQ(window.presses[0].first, Qt::Key_Y) << "only the key typed while the box was up is the box's";

    PumpScope wait(pump);
    const auto start = Clock::now();
    EXPECT_EQ(pump.waitForInput(1000, wake::kKey), WaitResult::Input);
    EXPECT_LT(msSince(start), kLateness) << "the keys still queued end the wait at once";
    // The queue keeps its order across the suspension: the Esc from before the first wait, then
    // the A. The Y is missing, having gone to the window.
    const std::vector<Message> read = drain();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].code, vk::kEscape);
    EXPECT_EQ(read[1].code, unsigned('A'));
}

} // namespace
