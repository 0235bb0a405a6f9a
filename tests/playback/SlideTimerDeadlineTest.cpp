#include <gtest/gtest.h>

#include <vector>

#include "WaitDoubles.h"

// The moment the next slide is shown stays fixed by the delay, however long
// the handlers that the wait runs take: time spent dispatching between two
// sleeps is counted, not slept again.
namespace {

using namespace playback_test;
using platform::Message;

constexpr std::uint32_t kStart = 1000; // the first slide is on the screen at this tick

struct SlowDispatchCase {
    const char* name;
    std::vector<std::uint32_t> movesAt; // mouse moves, ms after the first slide
    std::uint32_t handlerMs; // what dispatching one of them takes
    bool paused; // the show paused from the start, with a Space later
    std::uint32_t resumeAt;
    std::uint32_t expectedGapMs; // first slide to second
};

TEST(SlideTimerDeadline, SlowHandlersDoNotPushTheNextSlideBack)
{
    const SlowDispatchCase cases[] = {
        { "one slow handler", { 1000 }, 400, false, 0, 3000 },
        { "a stream of slow handlers", { 500, 1000, 1500, 2000, 2500 }, 400, false, 0, 3000 },
        { "a handler running past the delay shows the slide as it returns", { 2800 }, 400, false, 0, 3200 },
        { "the remaining time after a resume is counted from the slide", { 1200 }, 600, true, 1000, 3000 },
    };
    for (const SlowDispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaitDoubles rig;
        rig.state.settings.delay = 3;
        rig.state.running = 1;
        rig.pump().setTick(kStart);
        rig.slide("a.bmp");
        if (c.paused) {
            rig.pump().charAt(kStart + 10, ' ');
            rig.pump().charAt(kStart + c.resumeAt, ' ');
        }
        for (std::uint32_t at : c.movesAt)
            rig.pump().mouseMoveAt(kStart + at);
        rig.pump().onDispatch = [&](const Message& message) {
            if (message.kind == platform::kMouseMove)
                rig.pump().advance(c.handlerMs);
        };
        rig.slide("b.bmp");
        ASSERT_EQ(rig.presenter.shown.size(), 2u);
        EXPECT_EQ(rig.presenter.shown[1].tick - kStart, c.expectedGapMs);
        EXPECT_EQ(rig.state.paused, 0);
        for (const auto& wait : rig.pump().waits())
            EXPECT_LE(wait.startTick + wait.timeoutMs, kStart + c.expectedGapMs)
                << "a wait beyond the deadline";
    }
}

} // namespace
