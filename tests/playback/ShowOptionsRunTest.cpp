/*
 * Checks the options that change how a show runs, shuffling, rereading, clicker keys and a delay
 * in milliseconds, and the steps sent to it from outside. Shuffled orders are not known in
 * advance, so those tests compare sorted passes or positions with each other instead of a fixed
 * sequence. The looping shows need a stop from a hook, a key or an answer, since run returns only
 * at the end of the show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using platform::Message;
using Paths = std::vector<std::string>;
using Ticks = std::vector<std::uint32_t>;

constexpr std::uint32_t kSecond = 1000;

// Ends a looping show once `slides` slides have been shown.
void stopAfter(RunnerRig& rig, std::size_t slides)
{
    // The hook runs before the picture being loaded is shown, so the stop comes with the load
    // after the last wanted slide, and that picture stays off the screen. This takes the place of
    // any onLoad set earlier.
    rig.presenter.onLoad = [&rig, slides](const std::string&) {
        if (rig.presenter.shown.size() >= slides)
            rig.runner.requestStop();
    };
}

TEST(ShuffledShow, EveryPassPlaysEveryLineOnceInANewOrder)
{
    RunnerRig rig(1, true);
    rig.state.options.shuffle = true;
    rig.listOf({ "a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp" });
    // listOf is called for its picture files; the list it wrote is replaced here by one with a
    // section head, and the flag is set by hand to match.
    rig.showFile("[ImageFiles]\na.bmp\nb.bmp\nc.bmp\nd.bmp\ne.bmp\n");
    rig.state.file.isDistribution = 1;
    stopAfter(rig, 5 * 6);
    rig.run();
    const Paths shown = rig.presenter.shownPaths();
    ASSERT_EQ(shown.size(), 30U);
    std::set<Paths> orders;
    for (std::size_t pass = 0; pass < 6; ++pass) {
        Paths order(
            shown.begin() + static_cast<long>(pass * 5), shown.begin() + static_cast<long>(pass * 5 + 5));
        // Must come before the sort: sorted passes are all alike, and the set would never hold
        // more than one order.
        orders.insert(order);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (Paths { "a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp" })) << "pass " << pass;
        if (pass > 0) {
            // No picture is shown twice running where two passes meet: for pass 1 this compares
            // the slides at 5 and 4.
            EXPECT_NE(shown[pass * 5], shown[pass * 5 - 1]) << "pass " << pass;
        }
    }
    // Two passes may happen to share an order; it is enough that not all six do.
    EXPECT_GT(orders.size(), 1U);
}

// A bad line keeps its own line number in the question, whatever its place
// in the order.
TEST(ShuffledShow, QuestionsNameTheLineAsWritten)
{
    RunnerRig rig(1, false);
    rig.state.options.shuffle = true;
    rig.listOf({ "a.bmp", "b.bmp" });
    // Rewritten with a line for a picture that listOf did not create.
    rig.showFile("a.bmp\nmissing.bmp\nb.bmp\n");
    rig.platform.boxes.answerYes();
    rig.run();
    ASSERT_EQ(rig.boxTexts().size(), 1U);
    EXPECT_NE(rig.boxTexts()[0].find("missing.bmp on line 2."), std::string::npos) << rig.boxTexts()[0];
    Paths shown = rig.presenter.shownPaths();
    // The order played varies, so only the set of slides can be compared.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (Paths { "a.bmp", "b.bmp" }));
}

TEST(ShuffledShow, BackspaceGoesBackThroughTheOrderPlayed)
{
    RunnerRig rig(5, false);
    rig.state.options.shuffle = true;
    rig.listOf({ "a.bmp", "b.bmp", "c.bmp", "d.bmp" });
    // The third slide is up from 10 s; Backspace at 12 s shows the second again.
    rig.pump().keyAt(12 * kSecond, platform::vk::kBackspace, 8);
    rig.run();
    const Paths shown = rig.presenter.shownPaths();
    ASSERT_GE(shown.size(), 5U);
    // The fourth picture was waiting, and two before it is the second. From there the show follows
    // the same order again, so the third comes next.
    EXPECT_EQ(shown[3], shown[1]);
    EXPECT_EQ(shown[4], shown[2]);
}

// Pictures added, removed and replaced appear from the next pass; a show
// emptied waits, checking every delay, and goes on when a picture is back.
TEST(RereadShow, NextPassPlaysTheFileAsItIsNow)
{
    RunnerRig rig(1, true);
    rig.state.options.reread = true;
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pictures({ "c.bmp" });
    int loads = 0;
    rig.presenter.onLoad = [&](const std::string&) {
        ++loads;
        // The new list is written under another name and renamed over the old one, so the show
        // finds either the whole old file or the whole new one. The first pass still plays b.bmp
        // from the old list.
        if (loads == 1) // during the first pass: the file is replaced
            writeFile("next.lst", "c.bmp\na.bmp\n"),
                std::filesystem::rename("next.lst", RunnerRig::kShowPath);
        // The second pass still plays its a.bmp, the fourth load, after the file is emptied; the
        // third pass finds nothing.
        if (loads == 3) // during the second pass: emptied
            writeFile(RunnerRig::kShowPath, "");
        // The fifth load is the b.bmp that came back; the sixth is its repeat in the next pass,
        // which the stop keeps off the screen.
        if (loads == 6)
            rig.runner.requestStop();
    };
    // While the show is empty the wait looks again every delay; a picture
    // comes back after 3.5 s of waiting.
    rig.pump().onWait = [&](std::uint32_t tick) {
        // Holds only while the show waits empty after its four slides. It may be true for several
        // waits, which just writes the same bytes again.
        if (loads == 4 && rig.presenter.shown.size() == 4 && tick > 7 * kSecond)
            writeFile(RunnerRig::kShowPath, "b.bmp\n");
    };
    rig.run();
    ASSERT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp", "c.bmp", "a.bmp", "b.bmp" }));
    EXPECT_TRUE(rig.boxTexts().empty());
    const Ticks ticks = rig.presenter.shownTicks();
    // With a delay of 1 s the fourth slide is up at 3000, and the file is filled again only after
    // 7000, so the gap is at least 4 s.
    EXPECT_GE(ticks[4] - ticks[3], 4 * kSecond);
}

TEST(RereadShow, AShowEmptyFromTheStartWaitsAndStopKeysStillWork)
{
    RunnerRig rig(2, true);
    rig.state.options.reread = true;
    rig.showFile("");
    rig.pump().keyAt(9 * kSecond, platform::vk::kEscape, 27);
    rig.run();
    EXPECT_TRUE(rig.presenter.shown.empty());
    EXPECT_TRUE(rig.boxTexts().empty());
    // With a delay of 2 s the show looks again at about 2, 4, 6 and 8 s before Esc comes at 9 s.
    // Without reread an empty file would have brought up the read error box.
    EXPECT_GE(rig.pump().waits().size(), 4U);
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_TRUE(rig.host.mainWindowVisible);
}

TEST(RereadShow, APictureThatVanishedGetsTheUsualQuestion)
{
    RunnerRig rig(1, true);
    rig.state.options.reread = true;
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.presenter.onLoad = [&](const std::string& path) {
        if (path == "a.bmp")
            std::filesystem::remove("b.bmp");
    };
    rig.platform.boxes.answerNo();
    rig.run();
    ASSERT_EQ(rig.boxTexts().size(), 1U);
    EXPECT_NE(rig.boxTexts()[0].find("Error opening image file b.bmp on line 2."), std::string::npos);
}

// Remote steps arrive as queued calls dispatched by the wait, and act as
// their keys; a step that comes while a picture decodes acts in the next wait.
TEST(RemoteSteps, ActAsTheirKeys)
{
    struct Step {
        std::uint32_t at;
        RemoteStep step;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Paths shown;
        int light;
    };
    // At 5 s a slide, "next" at 1000 brings b.bmp early, "stop" at 6000 falls while b.bmp is up,
    // and "previous" at 7000 finds c.bmp waiting and goes two back to a.bmp, after which b and c
    // follow. Each of the two pause toggles presses the light once.
    for (const Case& c : {
             Case { "next", { { 1000, RemoteStep::Next } }, { "a.bmp", "b.bmp", "c.bmp" }, 0 },
             Case { "stop", { { 6000, RemoteStep::Stop } }, { "a.bmp", "b.bmp" }, 0 },
             Case { "previous", { { 7000, RemoteStep::Previous } },
                 { "a.bmp", "b.bmp", "a.bmp", "b.bmp", "c.bmp" }, 0 },
             Case { "pause", { { 1000, RemoteStep::PauseToggle }, { 30000, RemoteStep::PauseToggle } },
                 { "a.bmp", "b.bmp", "c.bmp" }, 2 },
         }) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, false);
        rig.listOf({ "a.bmp", "b.bmp", "c.bmp" });
        std::vector<RemoteStep> pending;
        for (const Step& step : c.steps) {
            rig.pump().arriveAt(step.at, Message { platform::kPosted, 0, 0 });
            pending.push_back(step.step);
        }
        std::size_t next = 0;
        // The messages carry no step: the first one dispatched takes the first step, and so on, so
        // the steps must be listed in order of their ticks. The presenter's decodes posted through
        // the watch would use up steps as well, so decodesElsewhere has to stay off here.
        rig.pump().onDispatch = [&](const Message& message) {
            if (message.kind == platform::kPosted && next < pending.size())
                rig.runner.remoteStep(pending[next++]);
        };
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), c.shown);
        EXPECT_EQ(rig.platform.light.presses(), c.light);
    }
}

TEST(RemoteSteps, PauseHoldsTheSlideUntilResumed)
{
    RunnerRig rig(5, false);
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.pump().arriveAt(1000, Message { platform::kPosted, 0, 0 });
    rig.pump().arriveAt(30000, Message { platform::kPosted, 0, 0 });
    rig.pump().onDispatch = [&](const Message& message) {
        if (message.kind == platform::kPosted)
            rig.runner.remoteStep(RemoteStep::PauseToggle);
    };
    rig.run();
    // The pause runs past 5000, when b.bmp was due. On resuming it is shown at once, without the 4
    // s that were left at the pause.
    EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 30000 }));
}

TEST(ClickerKeys, PageDownAndPageUpStepOnlyWhenAsked)
{
    for (bool clicker : { false, true }) {
        SCOPED_TRACE(clicker ? "clicker" : "no clicker");
        RunnerRig rig(5, false);
        rig.state.options.clicker = clicker;
        rig.listOf({ "a.bmp", "b.bmp", "c.bmp" });
        // With the option on, Page Down brings b.bmp at 1000, and Page Up at 2000 finds c.bmp
        // waiting and goes back to a.bmp. With it off, neither key may shift the 5 s rhythm, so
        // the ticks are compared.
        rig.pump().keyAt(1000, platform::vk::kPageDown);
        rig.pump().keyAt(2000, platform::vk::kPageUp);
        rig.run();
        if (clicker) {
            EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", "b.bmp", "a.bmp", "b.bmp", "c.bmp" }));
        } else {
            EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 5000, 10000 }));
        }
    }
}

TEST(CommandLineDelay, MillisecondsOverTheWholeSeconds)
{
    RunnerRig rig(5, false);
    // Takes the place of the rig's 5 s and is not added to it: slides come at 0, 500 and 1000.
    rig.state.commandLineDelayMs = 500;
    rig.listOf({ "a.bmp", "b.bmp", "c.bmp" });
    rig.run();
    EXPECT_EQ(rig.presenter.shownTicks(), (Ticks { 0, 500, 1000 }));
}

} // namespace
