/*
 * Checks how a decoded picture is adapted to the display's colour depth while it is loaded. A
 * table of displays and pictures tells when the block is reduced to fewer colours and when a
 * palette is made; separate tests then script the reduction to return the same block, fail, or
 * return one without a colour table. The fake library records its calls in a log and in lists of
 * freed blocks and deleted palettes, and the tests use these to check ownership and order. A block
 * that has been replaced or dropped must be freed once, and the old palette must go before a new
 * one is made.
 */
#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

struct AdaptCase {
    const char* name;
    int bits, planes; // the display
    // 0 stands for a true-colour picture, which the test builds with 32 bits a pixel.
    std::size_t colours; // biClrUsed of the decoded picture
    unsigned reducedTo; // the count passed to the reduction, 0 for none
    std::size_t paletteEntries; // 0 for no palette
};

// GoogleTest prints the parameter of a failed case through this operator, so the failure shows the
// name and not raw bytes.
std::ostream& operator<<(std::ostream& out, const AdaptCase& adapt)
{
    return out << adapt.name;
}

class AdaptationTest : public ViewerFixture, public testing::WithParamInterface<AdaptCase> { };

TEST_P(AdaptationTest, ReducesAndMakesPalettesDisplayByDisplay)
{
    const AdaptCase& adapt = GetParam();
    platform.display.setDepth(adapt.bits, adapt.planes);
    // A picture with a colour table is built with 8 bits whatever its count, so cases of 1, 2, 3
    // or 16 colours differ only in the table's length.
    PackedDib* decoded = makeDib(8, 4, adapt.colours ? 8 : 32, colourTable(adapt.colours));
    ASSERT_TRUE(load(decoded));

    if (adapt.reducedTo) {
        ASSERT_EQ(library.reduceCounts, std::vector<unsigned> { adapt.reducedTo });
        EXPECT_EQ(library.reduceOptions, std::vector<int> { 1 });
        EXPECT_EQ(library.freed, std::vector<const PackedDib*> { decoded }); // the new block replaced it
        EXPECT_NE(viewer->picture(), nullptr);
        // The palette has to come from the reduced block, as the decoded one is freed.
        EXPECT_EQ(library.paletteSources, std::vector<const PackedDib*> { viewer->picture() });
    } else {
        EXPECT_TRUE(library.reduceCounts.empty());
        EXPECT_TRUE(library.freed.empty());
        EXPECT_EQ(viewer->picture(), decoded);
    }
    if (adapt.paletteEntries) {
        ASSERT_NE(viewer->palette(), nullptr);
        EXPECT_EQ(viewer->palette()->entries.size(), adapt.paletteEntries);
    } else {
        EXPECT_EQ(viewer->palette(), nullptr);
    }
}

// The reduction count is 2 to the power of bits times planes: 1 bit in 4 planes gives 16. Only
// true-colour pictures are reduced, so 256 colours on 4 bits keep all their entries. A table of 1
// or 2 colours gets no palette, one of 3 does. Tests are named by index because the case names
// contain spaces, which GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(Displays, AdaptationTest,
    testing::Values(AdaptCase { "true colour on 32 bits", 32, 1, 0, 0, 0 },
        AdaptCase { "256 colours on 32 bits", 32, 1, 256, 0, 0 },
        AdaptCase { "true colour on 24 bits", 24, 1, 0, 0, 0 },
        AdaptCase { "256 colours on 24 bits", 24, 1, 256, 0, 0 },
        AdaptCase { "true colour on 16 bits", 16, 1, 0, 0, 0 },
        AdaptCase { "16 colours on 16 bits", 16, 1, 16, 0, 0 },
        AdaptCase { "true colour on 8 bits", 8, 1, 0, 256, 256 },
        AdaptCase { "256 colours on 8 bits keep their table", 8, 1, 256, 0, 256 },
        AdaptCase { "3 colours on 8 bits", 8, 1, 3, 0, 3 },
        AdaptCase { "2 colours on 8 bits", 8, 1, 2, 0, 0 }, AdaptCase { "1 colour on 8 bits", 8, 1, 1, 0, 0 },
        AdaptCase { "true colour on 4 bits", 4, 1, 0, 16, 16 },
        AdaptCase { "true colour on 1 bit in 4 planes", 1, 4, 0, 16, 16 },
        AdaptCase { "256 colours on 4 bits, not reduced", 4, 1, 256, 0, 256 },
        AdaptCase { "2 colours on 4 bits", 4, 1, 2, 0, 0 },
        AdaptCase { "true colour on 1 bit", 1, 1, 0, 2, 2 }),
    [](const testing::TestParamInfo<AdaptCase>& info) { return "case" + std::to_string(info.index); });

class ReductionTest : public ViewerFixture {
protected:
    // At this depth a true-colour picture goes through the reduction, which the tests below
    // replace.
    ReductionTest() { platform.display.setDepth(8); }
};

TEST_F(ReductionTest, SameBlockBackIsKeptAndNothingIsFreed)
{
    PackedDib* decoded = makeDib(4, 4, 32);
    // With the same pointer back, freeing the "old" block would free the picture just kept.
    library.reduce = [](PackedDib* dib, unsigned) { return dib; };
    ASSERT_TRUE(load(decoded));
    EXPECT_EQ(viewer->picture(), decoded);
    EXPECT_TRUE(library.freed.empty());
}

TEST_F(ReductionTest, FailureReleasesTheDecodedBlockAndAnswersFalseWithoutAMessage)
{
    PackedDib* decoded = makeDib(4, 4, 32);
    library.reduce = [](PackedDib*, unsigned) -> PackedDib* { return nullptr; };
    EXPECT_FALSE(load(decoded));
    EXPECT_EQ(viewer->picture(), nullptr);
    EXPECT_EQ(viewer->palette(), nullptr);
    EXPECT_EQ(library.freed, std::vector<const PackedDib*> { decoded });
    EXPECT_TRUE(platform.boxes.shown().empty());
    // Showing after the failed load must leave the backdrop hidden, as there is no picture.
    viewer->showPicture();
    EXPECT_FALSE(viewer->backdropWidget()->isVisible());
}

TEST_F(ReductionTest, NextPictureReleasesThePreviousOneAndItsPaletteBeforeAdapting)
{
    // Sixteen colours on 8 bits need a palette but no reduction, so no "reduce" entry appears in
    // the log expected below.
    PackedDib* first = makeDib(4, 4, 8, colourTable(16));
    PackedDib* second = makeDib(4, 4, 8, colourTable(16));
    ASSERT_TRUE(load(first));
    viewer->showPicture();
    const platform::Palette* firstPalette = viewer->palette();
    // Runs just before a block is freed, the one moment when a window still holding the old
    // picture can be caught.
    library.beforeFree = [&](const PackedDib* dib) {
        EXPECT_NE(viewer->imageWindow().picture(), dib) << "the image window still borrows a freed block";
    };
    library.log.clear();
    ASSERT_TRUE(load(second));
    // The new file is read first; the old block and palette go only after that.
    EXPECT_EQ(library.log, (std::vector<std::string> { "read", "free", "delete palette", "palette" }));
    EXPECT_EQ(library.freed, std::vector<const PackedDib*> { first });
    EXPECT_EQ(library.deletedPalettes, std::vector<const platform::Palette*> { firstPalette });
    EXPECT_EQ(viewer->imageWindow().picture(), nullptr);
    EXPECT_EQ(viewer->imageWindow().palette(), nullptr);
    library.beforeFree = nullptr; // the viewer's own end frees without its windows
}

TEST_F(ReductionTest, PaletteKeptAfterTheShowIsDeletedByTheNextLoad)
{
    ASSERT_TRUE(load(makeDib(4, 4, 8, colourTable(16))));
    viewer->showPicture();
    // Ending the show drops the picture but keeps its palette, which leaves the next load to
    // delete it.
    viewer->endPresentation();
    ASSERT_EQ(viewer->picture(), nullptr);
    const platform::Palette* kept = viewer->palette();
    ASSERT_NE(kept, nullptr);
    library.log.clear();
    // The closing "free" in the log is this decoded block, released once the palette has been made
    // from its reduced copy; the earlier picture was already gone.
    ASSERT_TRUE(load(makeDib(4, 4, 32)));
    EXPECT_EQ(library.log,
        (std::vector<std::string> { "read", "delete palette", "reduce 256", "palette", "free" }));
    EXPECT_EQ(library.deletedPalettes, std::vector<const platform::Palette*> { kept });
}

TEST_F(ReductionTest, MissingPaletteLeavesThePictureToBeDrawnWithout)
{
    // The replacement block has 8 bits but no colour table, so no palette comes of it, and the
    // load must still succeed.
    library.reduce
        = [](PackedDib* dib, unsigned) { return makeDib(dib->header.biWidth, dib->header.biHeight, 8); };
    ASSERT_TRUE(load(makeDib(4, 4, 32)));
    EXPECT_NE(viewer->picture(), nullptr);
    EXPECT_EQ(viewer->palette(), nullptr);
}

} // namespace
} // namespace viewer_test
