/*
 * Checks which screen a show appears on and where its caption bar stands when two screens are
 * attached and may change while it runs. A rig plays a short list to its end; the presenter
 * records the screen of each slide, and the journal keeps the named steps in the order they
 * happened. The parameterised test changes the display from inside a picture load, and the last
 * two tests look at what must be settled before the first picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using platform::scripted::makeScreen;

const platform::Screen kLaptop = makeScreen(1, { 0, 0, 1024, 768 });
const platform::Screen kProjector = makeScreen(2, { 1024, 0, 2304, 1024 });

std::vector<std::string> placements(const Journal& journal)
{
    std::vector<std::string> found;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(found), [](const std::string& entry) {
        // rfind with position 0 can match only at the start of the entry, so this is a prefix
        // test.
        return entry.rfind("caption at ", 0) == 0 || entry.rfind("present on ", 0) == 0;
    });
    return found;
}

std::vector<int> screensShown(const RecordingPresenter& presenter)
{
    std::vector<int> ids;
    for (const auto& slide : presenter.shown)
        ids.push_back(slide.screenId);
    return ids;
}

// Screens changing while the second picture decodes, the main window on the
// projector. The bar is 600 x 15: on the projector it stands at
// ((1280 - 600) / 2, 1024 - 15), on the laptop at ((1024 - 600) / 2, 768 - 15).
struct ScreenChange {
    const char* name;
    std::function<void(platform::scripted::ScriptedDisplay&)> change;
    std::vector<int> screens; // of the three slides
    // The full list of placement entries for the run, so a needless second placement fails the
    // comparison just as a missing one does.
    std::vector<std::string> placements;
};

class ScreensDuringAShow : public testing::TestWithParam<ScreenChange> { };

TEST_P(ScreensDuringAShow, NextSlideFollowsOnlyAScreenThatWentAway)
{
    const ScreenChange& c = GetParam();
    RunnerRig rig(1);
    rig.platform.display.setScreens({ kLaptop, kProjector });
    rig.host.frame = { 1500, 300, 1900, 600 };
    rig.listOf({ "a.bmp", "b.bmp", "c.bmp" });
    // b.bmp loads while a.bmp is up, so the first slide has already gone to the old screens and
    // only b and c can follow the change.
    rig.presenter.onLoad = [&](const std::string& path) {
        if (path == "b.bmp")
            c.change(rig.platform.display);
    };
    rig.run();

    EXPECT_EQ(screensShown(rig.presenter), c.screens);
    EXPECT_EQ(placements(rig.journal), c.placements);
    EXPECT_TRUE(
        inOrder(rig.journal, { "show c.bmp", "endPresentation", "caption hidden", "restoreMainWindow" }));
    EXPECT_TRUE(rig.platform.boxes.shown().empty());
    EXPECT_EQ(rig.state.running, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreensDuringAShow,
    testing::Values(ScreenChange { "Unchanged", [](platform::scripted::ScriptedDisplay&) {}, { 2, 2, 2 },
                        { "present on 2", "caption at 340,1009" } },
        ScreenChange { "ProjectorUnplugged",
            [](platform::scripted::ScriptedDisplay& display) { display.removeScreen(kProjector.id); },
            { 2, 1, 1 }, { "present on 2", "caption at 340,1009", "present on 1", "caption at 212,753" } },
        ScreenChange { "ScreenPluggedInAsThePrimary",
            [](platform::scripted::ScriptedDisplay& display) {
                // The new screen comes first in the list and has negative coordinates, but the
                // projector keeps id 2, so the show stays there and is not placed again.
                display.setScreens({ makeScreen(3, { -800, 0, 0, 600 }), kLaptop, kProjector });
            },
            { 2, 2, 2 }, { "present on 2", "caption at 340,1009" } },
        ScreenChange { "ProjectorChangedItsMode",
            [](platform::scripted::ScriptedDisplay& display) {
                // The id stays 2 while the area shrinks to 1024 x 768, so the bar moves to (1024 -
                // 600) / 2 = 212 and 768 - 15 = 753, counted from the screen's own corner.
                display.setScreens({ kLaptop, makeScreen(2, { 1024, 0, 2048, 768 }) });
            },
            { 2, 2, 2 }, { "present on 2", "caption at 340,1009", "present on 2", "caption at 212,753" } }),
    [](const testing::TestParamInfo<ScreenChange>& info) { return std::string(info.param.name); });

// The show's screen is chosen as the show starts, before the main window is
// hidden, and the bar is placed on it then.
TEST(ShowScreenAtStart, ChosenFromTheMainWindowBeforeItIsHidden)
{
    RunnerRig rig;
    rig.platform.display.setScreens({ kLaptop, kProjector });
    rig.host.frame = { 900, 100, 1300, 400 }; // straddling, its centre on the projector
    rig.listOf({ "a.bmp" });
    rig.run();
    EXPECT_TRUE(
        inOrder(rig.journal, { "switchShowFile", "present on 2", "caption at 340,1009", "hideMainWindow" }));
    EXPECT_EQ(screensShown(rig.presenter), std::vector<int> { 2 });
}

// The options that decide how pictures decode reach the viewer before the
// first picture is read.
TEST(ShowScreenAtStart, PictureOptionsGoToTheViewerFirst)
{
    RunnerRig rig;
    rig.state.options.colourManagement = false;
    rig.state.options.smooth = true;
    rig.listOf({ "a.bmp", "b.bmp" });
    rig.run();
    ASSERT_TRUE(rig.presenter.pictureOptions.has_value());
    EXPECT_EQ(*rig.presenter.pictureOptions, rig.state.options);
    // Zero would also hold if nothing had been loaded; the two loads expected below rule that out.
    EXPECT_EQ(rig.presenter.loadsBeforeOptions, 0U);
    EXPECT_EQ(rig.presenter.loads.size(), 2U);
}

} // namespace
