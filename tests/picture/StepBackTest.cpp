#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// Going back to the slide before the one on the screen: the viewer keeps the
// pictures of the slides it replaced and shows one again without a decode,
// as long as the file is the one it was made from.
class StepBackTest : public ViewerFixture {
protected:
    // A picture file of its own for each slide, with some content.
    std::string slidePath(const char* name)
    {
        std::string path = folder.filePath(name).toStdString();
        std::ofstream(path) << name;
        return path;
    }

    bool loadAs(const std::string& path, PackedDib* dib)
    {
        library.reads.push_back(dib);
        return viewer->loadPicture(path.c_str());
    }

    std::size_t reads() const
    {
        return std::size_t(std::count(library.log.begin(), library.log.end(), "read"));
    }

    // Shows a, b and then loads c, as the run loop does before the wait in
    // which Backspace is pressed: a is the slide to go back to.
    void playThreeSlides()
    {
        first = makeTrueColour(2, 2, { 0x112233, 0x112233, 0x112233, 0x112233 });
        ASSERT_TRUE(loadAs(a, first));
        viewer->showPicture();
        ASSERT_TRUE(loadAs(b, makeTrueColour(2, 2, { 2, 2, 2, 2 })));
        viewer->showPicture();
        ASSERT_TRUE(loadAs(c, makeTrueColour(2, 2, { 3, 3, 3, 3 })));
    }

    std::string a = slidePath("a.jpg");
    std::string b = slidePath("b.jpg");
    std::string c = slidePath("c.jpg");
    PackedDib* first = nullptr; // a's picture
};

TEST_F(StepBackTest, TheSlideBeforeIsShownAgainWithoutADecode)
{
    playThreeSlides();
    const std::size_t before = reads();
    viewer->stepBack();
    ASSERT_TRUE(viewer->loadPicture(a.c_str()));
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(viewer->picture(), first);
    viewer->showPicture();
    EXPECT_EQ(rgbAt(grabScreen(), picturePlace().x(), picturePlace().y()), 0x112233u);
    // And forward again from there: b is still kept, but forward steps decode.
    ASSERT_TRUE(loadAs(b, makeTrueColour(2, 2, { 2, 2, 2, 2 })));
    EXPECT_EQ(reads(), before + 1);
}

TEST_F(StepBackTest, AnythingElseDecodesAgain)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "not a step back", [] {} },
        { "file rewritten", [this] { std::ofstream(a) << "a longer picture"; } },
        { "another screen size", [this] { platform.display.setSize(700, 500); } },
        { "a palette display", [this] { platform.display.setDepth(8); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->endPresentation();
        platform.display.setSize(640, 480);
        platform.display.setDepth(32);
        playThreeSlides();
        c.change();
        if (std::string(c.name) != "not a step back")
            viewer->stepBack();
        const std::size_t before = reads();
        ASSERT_TRUE(loadAs(a, makeTrueColour(2, 2, { 4, 4, 4, 4 })));
        EXPECT_EQ(reads(), before + 1);
        EXPECT_NE(viewer->picture(), first);
    }
}

TEST_F(StepBackTest, TheEndOfTheShowReleasesTheKeptPictures)
{
    playThreeSlides();
    viewer->showPicture();
    viewer->endPresentation();
    EXPECT_EQ(library.liveBlocks(), 0u);
}

TEST_F(StepBackTest, AFailedStepBackLeavesTheSlidesAsTheyWere)
{
    playThreeSlides();
    std::filesystem::remove(a);
    platform.boxes.answerOk();
    viewer->stepBack();
    EXPECT_FALSE(viewer->loadPicture(a.c_str()));
    EXPECT_NE(viewer->picture(), nullptr);
    EXPECT_EQ(library.liveBlocks(), 3u);
    // The step back is spent: the next load is a forward one.
    std::ofstream(a) << "a";
    ASSERT_TRUE(loadAs(a, makeTrueColour(2, 2, { 4, 4, 4, 4 })));
    EXPECT_NE(viewer->picture(), first);
}

} // namespace
} // namespace viewer_test
