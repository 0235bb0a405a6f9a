/*
 * Plays whole shows against scripted time and checks the start steps, the passes through the list,
 * the ways a show can end and the steps that put everything back. Each test writes a list, scripts
 * keys or posted messages for given ticks and calls run, which returns when the show is over;
 * input therefore reaches the runner from inside its own waits. Order is checked through the
 * shared journal, times through the presenter's ticks and through hooks called while the show is
 * still on the stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using platform::Message;
using Paths = std::vector<std::string>;
using Ticks = std::vector<std::uint32_t>;

TEST(SlideShowRunner, StartStepsInOrderThenTheFirstSlideAtOnce)
{
    RunnerRig rig;
    rig.platform.display.setSize(1025, 768);
    rig.listOf({ "a.bmp", "b.bmp" });
    // Left over from an earlier show: the start clears them.
    rig.state.goBack = 1;
    rig.state.waitArmed = 1;
    rig.state.paused = 1;
    int cursorAtFirstLoad = 0;
    rig.presenter.onLoad = [&](const std::string&) {
        // The load is already counted when the hook runs, so a size of 1 means the first picture.
        if (rig.presenter.loads.size() == 1)
            cursorAtFirstLoad = rig.platform.cursor.count();
    };
    rig.run();

    // (1025 - 600) / 2 truncates to 212; the bar stands on the bottom edge.
    EXPECT_TRUE(inOrder(rig.journal,
        { "pullSettings", "switchShowFile", "caption at 212,753", "beginPresentation", "hideMainWindow",
            "load a.bmp", "show a.bmp", "load b.bmp", "show b.bmp", "endPresentation",
            "restoreMainWindow" }));
    // The cursor is hidden while its count is below zero. The variable starts at 0, so the check
    // also fails if no picture was loaded.
    EXPECT_LT(cursorAtFirstLoad, 0);
    // The first slide comes without a wait, and the second after the delay of 5 s.
    EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 5000 }));
    EXPECT_EQ(rig.platform.light.presses(), 0);
    EXPECT_EQ(rig.state.running, 0);
}

TEST(SlideShowRunner, ShowThatCannotStartLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each case can only
        // change the rig it is given.
        void (*prepare)(RunnerRig&);
        std::vector<std::string> journal;
    };
    // The cases fail one step further on each time: a running show is noticed before the settings
    // are pulled, a refused panel file after that, and the last two only when the file itself is
    // opened. Opening a FIFO for reading normally blocks until a writer comes, and none does here,
    // so a start that simply opened it would hang the test.
    const Case cases[] = {
        { "a show already runs", [](RunnerRig& rig) { rig.state.running = 1; }, {} },
        { "the panel's file is refused", [](RunnerRig& rig) { rig.host.acceptFile = false; },
            { "pullSettings", "switchShowFile" } },
        { "the file does not open", [](RunnerRig&) {}, { "pullSettings", "switchShowFile" } },
        { "the file is a FIFO", [](RunnerRig&) { ::mkfifo(RunnerRig::kShowPath, 0600); },
            { "pullSettings", "switchShowFile" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig;
        c.prepare(rig);
        rig.run();
        // The whole journal is compared, not just an order within it, so one extra step such as
        // hiding the main window fails the case.
        EXPECT_EQ(rig.journal, c.journal);
        EXPECT_TRUE(rig.platform.boxes.shown().empty());
        EXPECT_TRUE(rig.host.mainWindowVisible);
        EXPECT_TRUE(rig.platform.cursor.calls().empty());
        EXPECT_TRUE(rig.platform.screenSaver.calls().empty());
    }
}

TEST(SlideShowRunner, StartDuringAShowIsIgnored)
{
    RunnerRig rig;
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pump().arriveAt(2000, Message { platform::kPosted, 1, 0 });
    // The message is dispatched in the middle of a's wait, so this calls runSlideShow from inside
    // itself. The single pullSettings below shows that the inner call turned back before its first
    // step.
    rig.pump().onDispatch = [&](const Message&) { rig.runner.runSlideShow(); };
    rig.run();
    EXPECT_EQ(std::count(rig.journal.begin(), rig.journal.end(), "pullSettings"), 1);
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp" }));
}

TEST(SlideShowRunner, LoopOnWaitsBeforeTheFirstSlideOfTheNextPass)
{
    RunnerRig rig(5, true);
    rig.listOf({ "a.bmp", "b.bmp" });
    // b went up for the second time at 15000 and would stay until 20000; Esc ends a show that
    // otherwise loops for ever.
    rig.pump().keyAt(16000, platform::vk::kEscape, 27);
    rig.run();
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp", "a.bmp", "b.bmp" }));
    EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 5000, 10000, 15000 }));
    EXPECT_EQ(rig.now(), 16000u);
    EXPECT_EQ(rig.host.restores, 1);
}

TEST(SlideShowRunner, LoopOffHoldsTheLastSlideForItsDelay)
{
    struct Case {
        const char* name;
        std::optional<std::uint32_t> enterAt;
        std::uint32_t endsAt;
    };
    const Case cases[] = {
        { "the whole delay", std::nullopt, 10000 },
        { "Enter ends the hold", 7000, 7000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, false);
        rig.listOf({ "a.bmp", "b.bmp" });
        if (c.enterAt)
            rig.pump().arriveAt(*c.enterAt, Message { platform::kChar, 13, 0 });
        std::uint32_t restoredAt = 0;
        // The time is read as the main window comes back, which marks the end of the hold.
        rig.host.onRestore = [&] { restoredAt = rig.now(); };
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp" }));
        // b goes up at 5000, so an undisturbed hold lasts until 10000.
        EXPECT_EQ(restoredAt, c.endsAt);
    }
}

TEST(SlideShowRunner, BackspaceInTheFinalHoldGoesBackAndTheShowGoesOn)
{
    RunnerRig rig(5, false);
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pump().keyAt(7000, platform::vk::kBackspace, 8);
    std::uint32_t restoredAt = 0;
    rig.host.onRestore = [&] { restoredAt = rig.now(); };
    rig.run();
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp", "a.bmp", "b.bmp" }));
    // Backspace at 7000 falls in b's hold, and a appears at that tick without a delay. From there
    // normal timing resumes: b at 12000 and the end of its new hold at 17000.
    EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 5000, 7000, 12000 }));
    EXPECT_EQ(rig.presenter.steppedBackTo, (Paths { "a.bmp" }));
    EXPECT_EQ(restoredAt, 17000u);
    ASSERT_FALSE(rig.caption.paints.empty());
    // The notice stays the last paint, since the slides after it paint no caption in this rig.
    EXPECT_EQ(rig.caption.paints.back().text, "***** loading previous slide *****");
}

TEST(SlideShowRunner, ShowEndedWhilePausedPutsTheLightBack)
{
    RunnerRig rig(5, true);
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pump().charAt(1000, ' ');
    rig.pump().keyAt(2000, platform::vk::kEscape, 27);
    // This and the two variables below start with the values that fail, so a hook that is not
    // called cannot pass unnoticed.
    bool lightAtEnd = true;
    int cursorAtEnd = -1;
    rig.presenter.onEnd = [&] {
        lightAtEnd = rig.platform.light.lit();
        cursorAtEnd = rig.platform.cursor.count();
    };
    bool showFileOpenAtRestore = true;
    rig.host.onRestore = [&] { showFileOpenAtRestore = isOpenInProcess(RunnerRig::kShowPath); };
    rig.run();

    EXPECT_FALSE(rig.platform.light.lit());
    // One press for the pause and one to put the light back. The hook sees it already off, with
    // the cursor back, when the presentation ends.
    EXPECT_EQ(rig.platform.light.presses(), 2);
    EXPECT_FALSE(lightAtEnd);
    EXPECT_GE(cursorAtEnd, 0);
    EXPECT_FALSE(showFileOpenAtRestore);
    EXPECT_EQ(rig.caption.colour, kCaptionLightGrey);
    EXPECT_EQ(rig.state.paused, 1); // until the next show starts
    EXPECT_TRUE(inOrder(rig.journal,
        { "caption red", "caption grey", "endPresentation", "caption hidden", "restoreMainWindow" }));
    EXPECT_EQ(rig.journal.back(), "restoreMainWindow");
    EXPECT_TRUE(rig.host.mainWindowVisible);
}

TEST(SlideShowRunner, EscWhileAPictureIsDecodedStopsBeforeItIsShown)
{
    struct Case {
        const char* name;
        std::uint32_t escAt;
        Paths shown;
    };
    // a decodes from 0 to 1000 and is shown at once; b is shown at 6000; c
    // decodes from 6000 to 7000.
    const Case cases[] = {
        { "during the first picture: stops before the second", 500, { "a.bmp" } },
        { "during a later picture: stops before that one", 6500, { "a.bmp", "b.bmp" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, true);
        rig.listOf({ "a.bmp", "b.bmp", "c.bmp" });
        rig.presenter.decodeMsOf = { { "a.bmp", 1000 }, { "c.bmp", 1000 } };
        rig.pump().keyAt(c.escAt, platform::vk::kEscape, 27);
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), c.shown);
        EXPECT_EQ(rig.host.restores, 1);
    }
}

// Keys typed while no wait runs (a picture decoding, a question up) are the
// show's: its pump is active from the start steps to the end steps, and the
// question box suspends the capture for its own keys.
TEST(SlideShowRunner, PumpStaysActiveBetweenWaitsForTheWholeShow)
{
    RunnerRig rig;
    rig.pictures({ "a.bmp", "b.bmp" });
    // missing.bmp is listed but was not created, so the runner asks about it once and goes on
    // after the yes. It is not loaded, which is why two loads are expected below.
    rig.showFile("a.bmp\nmissing.bmp\nb.bmp\n");
    rig.platform.boxes.answerYes();
    std::vector<bool> activeAtLoads;
    std::vector<bool> activeAtBoxes;
    rig.presenter.onLoad = [&](const std::string&) { activeAtLoads.push_back(rig.pump().pumpActive()); };
    rig.platform.boxes.onShow = [&](const platform::scripted::ScriptedMessageBoxes::Shown&) {
        activeAtBoxes.push_back(rig.pump().pumpActive());
    };
    rig.run();
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp" }));
    EXPECT_EQ(activeAtLoads, (std::vector<bool> { true, true }));
    EXPECT_EQ(activeAtBoxes, (std::vector<bool> { true }));
    EXPECT_FALSE(rig.pump().pumpActive()) << "the show's pump ends with the show";
}

TEST(SlideShowRunner, DelayZeroWithLoopCyclesAsFastAsPicturesDecodeAndEscStops)
{
    RunnerRig rig(0, true);
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.presenter.decodeMs = 40;
    rig.pump().keyAt(1000, platform::vk::kEscape, 27);
    rig.run();
    const Ticks ticks = rig.presenter.shownTicks();
    // Keeps the loop below from passing on an empty or very short list; 1000 ms at 50 ms a slide
    // leaves room for about twenty.
    ASSERT_GT(ticks.size(), 10u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i] - ticks[i - 1], 50u); // decoding plus the 10 ms floor
    EXPECT_LE(ticks.back(), 1000u);
    EXPECT_LT(rig.now(), 1050u);
}

TEST(SlideShowRunner, StopRequestFromOutsideEndsTheShowThroughItsEndSteps)
{
    RunnerRig rig(5, true);
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pump().charAt(1000, ' '); // paused: the wait would never end by itself
    rig.pump().arriveAt(3000, Message { platform::kPosted, 1, 0 });
    rig.pump().onDispatch = [&](const Message& message) {
        if (message.kind == platform::kPosted)
            rig.runner.requestStop();
    };
    rig.run();
    EXPECT_EQ(rig.now(), 3000u);
    EXPECT_EQ(rig.presenter.shownPaths(), Paths { "a.bmp" });
    EXPECT_FALSE(rig.platform.light.lit());
    EXPECT_EQ(rig.host.restores, 1);
    EXPECT_GE(rig.platform.cursor.count(), 0);

    // Between shows the request does nothing, and the next show plays.
    rig.pump().onDispatch = nullptr;
    // A request made while no show runs must not be remembered, or the next show would stop early.
    rig.runner.requestStop();
    // Without this the second show would loop for ever, since no further input is scripted.
    rig.state.settings.loop = 0;
    rig.run();
    // The list runs on across both shows: one slide from the first, then both from the second.
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "a.bmp", "b.bmp" }));
}

// Without loop, running is already clear while the last slide is held; the
// show is still on the stack all the same.
TEST(SlideShowRunner, FinalHoldIsStillPartOfTheShow)
{
    struct Case {
        const char* name;
        bool paused; // a paused hold would never end by itself
        bool stopRequest; // else a Start command
        // b goes up at 5000, so 10000 is the natural end of the hold and 7000 the tick of the
        // posted message.
        std::uint32_t endsAt;
    };
    const Case cases[] = {
        { "a stop request ends the hold at once", false, true, 7000 },
        { "a stop request ends a paused hold", true, true, 7000 },
        { "a Start command during the hold is ignored", false, false, 10000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, false);
        rig.listOf({ "a.bmp", "b.bmp" });
        if (c.paused)
            rig.pump().charAt(6000, ' ');
        rig.pump().arriveAt(7000, Message { platform::kPosted, 1, 0 });
        // One entry for each posted message, so comparing it with a single true also proves that
        // the message was dispatched exactly once.
        std::vector<bool> inProgressAtPost;
        rig.pump().onDispatch = [&](const Message& message) {
            // The Space of the paused case is dispatched through here too and must not count as
            // the command.
            if (message.kind != platform::kPosted)
                return;
            inProgressAtPost.push_back(rig.runner.inProgress());
            if (c.stopRequest)
                rig.runner.requestStop();
            else
                rig.runner.runSlideShow();
        };
        std::uint32_t restoredAt = 0;
        rig.host.onRestore = [&] { restoredAt = rig.now(); };
        rig.run();
        EXPECT_EQ(inProgressAtPost, std::vector<bool> { true });
        EXPECT_EQ(restoredAt, c.endsAt);
        EXPECT_EQ(rig.host.restores, 1);
        EXPECT_EQ(std::count(rig.journal.begin(), rig.journal.end(), "pullSettings"), 1);
        EXPECT_FALSE(rig.runner.inProgress());
        EXPECT_FALSE(rig.platform.light.lit());
    }
}

TEST(SlideShowRunner, CaptionShowsTheBareNameAfterTheFallback)
{
    RunnerRig rig(5, false, true);
    // The listed folder does not exist, so the picture can be found only by its bare name, in the
    // working directory where the next line puts it.
    rig.showFile("C:\\old\\pics\\A.bmp\n");
    writeFile("A.bmp", "");
    rig.run();
    EXPECT_EQ(rig.presenter.loads, Paths { "A.bmp" });
    ASSERT_FALSE(rig.caption.paints.empty());
    // The load keeps the spelling of the list, A.bmp, while the caption shows the name in lower
    // case.
    EXPECT_EQ(rig.caption.paints.back().text, "a.bmp");
    EXPECT_TRUE(rig.platform.boxes.shown().empty());
}

} // namespace
