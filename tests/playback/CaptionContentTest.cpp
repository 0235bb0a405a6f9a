/*
 * Checks what the caption says about a slide. The text builder is first tried by itself on fixed
 * facts; then whole shows run through the rig, with the caption parts set in the options
 * beforehand, and the texts its caption recorded are compared in the order they were painted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunnerRig.h"
#include "playback/SlideCaption.h"
#include "tests/support/ExifBytes.h"

namespace {

using namespace playback_test;

TEST(CaptionContent, EachPartAndTheirOrder)
{
    const SlideFacts facts { "Photos\\2024/Beach.JPG", 3, 104, "2024-07-14" };
    const SlideFacts undated { "beach.jpg", 1, 1, "" };
    struct Case {
        CaptionParts parts;
        const SlideFacts& facts;
        const char* caption;
    };
    // Chosen parts come out in a fixed order joined by " - ", and a part with no value drops out
    // together with its separator, so an undated picture leaves no trailing dash.
    const Case cases[] = {
        { kCaptionPath, facts, "Photos\\2024/Beach.JPG" },
        { kCaptionName, facts, "Beach.JPG" },
        { kCaptionPosition, facts, "3 of 104" },
        { kCaptionDate, facts, "2024-07-14" },
        { kCaptionDate | kCaptionPosition | kCaptionName, facts, "Beach.JPG - 3 of 104 - 2024-07-14" },
        { kCaptionPath | kCaptionName, facts, "Photos\\2024/Beach.JPG - Beach.JPG" },
        { kCaptionName | kCaptionDate, undated, "beach.jpg" },
        { kCaptionDate, undated, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(captionText(c.parts, c.facts), c.caption) << c.parts;
}

std::vector<std::string> captionTexts(const RunnerRig& rig)
{
    std::vector<std::string> texts;
    for (const auto& paint : rig.caption.paints)
        texts.push_back(paint.text);
    return texts;
}

// Positions count the picture lines after a distribution file's header,
// a bad line among them included.
TEST(CaptionContent, PositionIsThePlaceAmongTheShowFilesPictureLines)
{
    RunnerRig rig(1, false, true);
    rig.state.file.isDistribution = 1;
    rig.state.options.captionParts = kCaptionName | kCaptionPosition;
    rig.pictures({ "a.jpg" });
    rig.showFile("[Settings]\nname=x\n\n[ImageFiles]\na.jpg\n\nsub/b.jpg\n");
    std::filesystem::create_directory("sub");
    writeFile("sub/b.jpg", "");
    // Yes carries the show past the bad second line.
    rig.platform.boxes.answer(platform::mb::kAnswerYes);
    rig.run();
    EXPECT_EQ(captionTexts(rig), (std::vector<std::string> { "a.jpg - 1 of 3", "b.jpg - 3 of 3" }));
}

TEST(CaptionContent, PositionInAShuffledShowIsThePlaceInThePass)
{
    RunnerRig rig(1, true, true);
    rig.state.options.shuffle = true;
    rig.state.options.captionParts = kCaptionPosition;
    rig.listOf({ "a.jpg", "b.jpg", "c.jpg" });
    rig.presenter.onLoad = [&rig](const std::string&) {
        // Six shown pictures are two passes of three, enough to see the position start again at 1.
        if (rig.presenter.shown.size() >= 6)
            rig.runner.requestStop();
    };
    rig.run();
    EXPECT_EQ(captionTexts(rig),
        (std::vector<std::string> { "1 of 3", "2 of 3", "3 of 3", "1 of 3", "2 of 3", "3 of 3" }));
}

TEST(CaptionContent, DateComesFromThePicturesExif)
{
    RunnerRig rig(1, false, true);
    rig.state.options.captionParts = kCaptionName | kCaptionDate;
    rig.listOf({ "dated.jpg", "plain.jpg" });
    // The time of day is dropped and the colons become dashes, while the picture without a date
    // shows its name alone.
    const exif_test::Bytes jpeg = exif_test::withExif(
        exif_test::bareJpegMarkers(), exif_test::tiffWithDateTaken("2021:03:09 08:00:00"));
    writeFile("dated.jpg", std::string(jpeg.begin(), jpeg.end()));
    rig.run();
    EXPECT_EQ(captionTexts(rig), (std::vector<std::string> { "dated.jpg - 2021-03-09", "plain.jpg" }));
}

TEST(CaptionContent, ACaptionWithNothingToSayIsNotShownAndPauseShowsTheMarker)
{
    RunnerRig rig(5, false, true);
    rig.state.options.captionParts = kCaptionDate;
    rig.listOf({ "plain.jpg" });
    // The space pauses the show and Esc ends it a second later, so the single recorded paint must
    // be the marker and not an empty caption.
    rig.pump().charAt(1000, ' ');
    rig.pump().charAt(2000, platform::vk::kEscape);
    rig.run();
    ASSERT_EQ(rig.caption.paints.size(), 1u);
    EXPECT_EQ(rig.caption.paints[0].text, "** pause enabled **");
}

} // namespace
