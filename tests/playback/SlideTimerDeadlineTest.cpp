#include <gtest/gtest.h>

#include <vector>

#include "PlaybackDoubles.h"
#include "playback/SlideTimer.h"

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
        platform::scripted::ScriptedPlatform platform;
        ShowState state;
        Journal journal;
        RecordingCaption caption { journal };
        RecordingPresenter presenter { platform.pump, journal };
        SlideTimer timer { state, platform.pump, platform.light, caption, presenter };
        state.settings.delay = 3;
        state.running = 1;
        platform.pump.setTick(kStart);
        auto slide = [&](const char* path) {
            presenter.loadPicture(path);
            timer.waitAndShow(path);
        };
        slide("a.bmp");
        if (c.paused) {
            platform.pump.charAt(kStart + 10, ' ');
            platform.pump.charAt(kStart + c.resumeAt, ' ');
        }
        for (std::uint32_t at : c.movesAt)
            platform.pump.mouseMoveAt(kStart + at);
        platform.pump.onDispatch = [&](const Message& message) {
            if (message.kind == platform::kMouseMove)
                platform.pump.advance(c.handlerMs);
        };
        slide("b.bmp");
        ASSERT_EQ(presenter.shown.size(), 2u);
        EXPECT_EQ(presenter.shown[1].tick - kStart, c.expectedGapMs);
        EXPECT_EQ(state.paused, 0);
        for (const auto& wait : platform.pump.waits())
            EXPECT_LE(wait.startTick + wait.timeoutMs, kStart + c.expectedGapMs)
                << "a wait beyond the deadline";
    }
}

} // namespace
