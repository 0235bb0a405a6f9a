/*
 * Checks that a load which fails leaves the slide on the screen alone and tells the user what went
 * wrong. The fixture first shows a picture with a palette and hides the cursor; each test then
 * makes a load fail, either by an error code from the library or by a path that cannot be read as
 * a file. The message box is scripted and notes the cursor count while it is up, so the tests can
 * tell that the cursor was visible for the message and hidden again afterwards.
 */
#include <sys/stat.h>

#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// Failures leave what was on the screen: a shown picture with its palette.
class LoadFailureTest : public ViewerFixture {
protected:
    // The 8-bit display makes the 16-colour picture get a palette, so there is one to lose.
    LoadFailureTest()
    {
        platform.display.setDepth(8);
        EXPECT_TRUE(load(makeDib(4, 4, 8, colourTable(16))));
        viewer->showPicture();
        shownPicture = viewer->picture();
        shownPalette = viewer->palette();
        platform.cursor.setCount(-1);
        // Called while a box is up; a recorded 0 means the cursor was visible then, as a count
        // below 0 hides it.
        platform.boxes.onShow = [this](const auto&) { cursorWhileShown.push_back(platform.cursor.count()); };
        // Drops the entries of the set-up load, so a later empty log speaks for the failing load
        // alone.
        library.log.clear();
    }

    // Compares pointers, so an equal picture loaded anew would not pass; viewer and image window
    // must still hold the same objects.
    void expectUntouched() const
    {
        EXPECT_EQ(viewer->picture(), shownPicture);
        EXPECT_EQ(viewer->palette(), shownPalette);
        EXPECT_EQ(viewer->imageWindow().picture(), shownPicture);
        EXPECT_EQ(viewer->imageWindow().palette(), shownPalette);
        EXPECT_TRUE(library.freed.empty());
        EXPECT_TRUE(library.deletedPalettes.empty());
        EXPECT_EQ(platform.cursor.count(), -1);
    }

    const PackedDib* shownPicture = nullptr;
    const platform::Palette* shownPalette = nullptr;
    std::vector<int> cursorWhileShown;
};

struct LibraryFailure {
    int code;
    const char* message; // after "<path>", or null for none
};

class LibraryFailureTest : public LoadFailureTest, public testing::WithParamInterface<LibraryFailure> { };

TEST_P(LibraryFailureTest, TellsTheCodesMessageAndKeepsThePreviousSlide)
{
    const LibraryFailure& failure = GetParam();
    library.error = failure.code;
    // An answer is prepared only where a box is expected.
    if (failure.message)
        platform.boxes.answerOk();
    EXPECT_FALSE(load(nullptr));
    if (failure.message) {
        ASSERT_EQ(platform.boxes.shown().size(), 1u);
        EXPECT_EQ(platform.boxes.shown()[0].text, picturePath + failure.message);
        EXPECT_EQ(platform.boxes.shown()[0].flags, platform::mb::kOkStop);
        EXPECT_EQ(cursorWhileShown, std::vector<int> { 0 });
    } else {
        EXPECT_TRUE(platform.boxes.shown().empty());
    }
    // Shown and hidden again even when no message follows.
    EXPECT_EQ(platform.cursor.calls(), (std::vector<bool> { true, false }));
    expectUntouched();
}

// Codes 4 and 0 bring no message, yet the load still answers false.
INSTANTIATE_TEST_SUITE_P(Codes, LibraryFailureTest,
    testing::Values(LibraryFailure { 3, ":\nOut of memory reading image." },
        LibraryFailure { 5, ":\nAccess violation.  Bad pointer" },
        LibraryFailure { 7, ":\nUnsupported image type." }, LibraryFailure { 4, nullptr },
        LibraryFailure { 0, nullptr }));

TEST_F(LoadFailureTest, PathsThatAreNoReadableFileAreAnOpenErrorAndNeverReachTheLibrary)
{
    const std::string fifo = folder.filePath("pipe.jpg").toStdString();
    // Opening a pipe for reading normally waits for a writer, so a load that simply opened it
    // would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder.filePath("missing.jpg").toStdString();
    const std::string directory = folder.path().toStdString();
    for (const std::string& path : { missing, directory, fifo }) {
        SCOPED_TRACE(path);
        // Forgets the previous path's box, so that exactly one is counted for each path.
        platform.boxes.clear();
        platform.boxes.answerOk();
        cursorWhileShown.clear();
        EXPECT_FALSE(loadPath(path));
        ASSERT_EQ(platform.boxes.shown().size(), 1u);
        EXPECT_EQ(platform.boxes.shown()[0].text, path + ":\nFile Open Error");
        EXPECT_EQ(platform.boxes.shown()[0].flags, platform::mb::kOkStop);
        EXPECT_EQ(cursorWhileShown, std::vector<int> { 0 });
    }
    EXPECT_TRUE(library.log.empty());
    expectUntouched();
}

TEST_F(LoadFailureTest, MessageIsCutTo259Characters)
{
    const std::string folderPath = folder.path().toStdString() + "/";
    // Pads the path to exactly 255 characters. The whole message would have 255 + 17 = 272, so the
    // cut at 259 leaves only ":", the line break and "Fi" after the path. The folder's own path
    // must be shorter than 255.
    const std::string path = folderPath + std::string(255 - folderPath.size(), 'p');
    platform.boxes.answerOk();
    EXPECT_FALSE(loadPath(path));
    ASSERT_EQ(platform.boxes.shown().size(), 1u);
    EXPECT_EQ(platform.boxes.shown()[0].text, (path + ":\nFile Open Error").substr(0, 259));
}

TEST_F(LoadFailureTest, CursorCountGoesBackBelowZeroWhateverItWasBefore)
{
    platform.cursor.setCount(-3);
    platform.boxes.answerOk();
    EXPECT_FALSE(loadPath(folder.filePath("missing.jpg").toStdString()));
    EXPECT_EQ(cursorWhileShown, std::vector<int> { 0 });
    // The count rose from -3 to 0 for the message and came back by one step only, to -1: hidden
    // again, but not the old value.
    EXPECT_EQ(platform.cursor.count(), -1);
}

} // namespace
} // namespace viewer_test
