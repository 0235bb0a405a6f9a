/*
 * Checks the scripted pump's clock and queue: input is scheduled at ticks, a wait moves the clock
 * to the first admitted arrival or to the timeout, and peeking then removes what has arrived,
 * oldest first.
 */
#include <gtest/gtest.h>

#include "platform/scripted/ScriptedPlatform.h"

using namespace platform;
using platform::scripted::ScriptedEventPump;

TEST(ScriptedPump, TimesOutByTheWholeTimeout)
{
    ScriptedEventPump pump;
    pump.setTick(1000);
    EXPECT_EQ(pump.waitForInput(500, wake::kAllInput), WaitResult::TimedOut);
    EXPECT_EQ(pump.tickCount(), 1500u);
}

TEST(ScriptedPump, WakesAtTheArrivalOfAdmittedInputOnly)
{
    ScriptedEventPump pump;
    pump.mouseMoveAt(100);
    pump.keyAt(300, vk::kSpace, ' ');
    // Under this mask the mouse move at 100 does not end the wait, yet it stays queued and is
    // peeked before the key.
    EXPECT_EQ(pump.waitForInput(1000, 0xFD), WaitResult::Input);
    EXPECT_EQ(pump.tickCount(), 300u);
    Message message;
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kMouseMove);
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.code, vk::kSpace);
    pump.translateMessage(message);
    ASSERT_TRUE(pump.peekMessage(message));
    EXPECT_EQ(message.kind, kChar);
    EXPECT_EQ(message.code, unsigned(' '));
    EXPECT_FALSE(pump.peekMessage(message));
}

TEST(ScriptedPump, ReturnsAtOnceForInputQueuedSinceTheLastLook)
{
    ScriptedEventPump pump;
    pump.keyAt(10, vk::kEscape);
    pump.advance(50);
    EXPECT_EQ(pump.waitForInput(1000, wake::kAllInput), WaitResult::Input);
    EXPECT_EQ(pump.tickCount(), 50u);
    // Seen but not removed: the next wait sleeps.
    EXPECT_EQ(pump.waitForInput(1000, wake::kAllInput), WaitResult::TimedOut);
}

TEST(ScriptedPump, TickCountWraps)
{
    ScriptedEventPump pump;
    pump.setTick(0xFFFFFF00u);
    pump.keyAt(0x100u, vk::kEnter);
    // The key is 0x200 ticks ahead, not in the past: 0xFFFFFF00 + 0x200 wraps to 0x100.
    EXPECT_EQ(pump.waitForInput(0xFFFFFFFFu, wake::kAllInput), WaitResult::Input);
    EXPECT_EQ(pump.tickCount(), 0x100u);
}
