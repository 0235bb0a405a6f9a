/*
 * Checks how a show walks through the lines of its file: which ones count as pictures, what is
 * asked about bad ones, and how the show ends. A test writes the file's bytes, queues keys and
 * answers, and calls run, which comes back only when the show is over. Everything scripted must
 * therefore be in place beforehand or be done by a hook. Afterwards the slides, their ticks and
 * the box texts are compared in full.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using Paths = std::vector<std::string>;
using Ticks = std::vector<std::uint32_t>;

const std::string kTenLineDistribution = "[Settings]\nname=Studio\ndelay=5\nloop=1\ndisplay name=0\n"
                                         "[ImageFiles]\np7.bmp\np8.bmp\np9.bmp\np10.bmp\n";

struct BackCase {
    const char* name;
    bool loop;
    std::string showBytes;
    std::vector<std::uint32_t> backspaceAt;
    // The looping cases need this key to end; the others end with their list.
    std::optional<std::uint32_t> escAt;
    Paths shown;
    Ticks ticks;
};

// Backspace while the picture of a line is loaded and waiting goes to the
// picture line two before it, cyclically over the picture lines, and shows it
// at once.
TEST(ShowLines, BackspaceGoesBackCyclicallyOverThePictureLines)
{
    const std::string abcde = "a.bmp\nb.bmp\nc.bmp\nd.bmp\ne.bmp\n";
    // Counting picture lines from 0, Backspace goes to the waiting index minus 2, wrapped round.
    // In the first case b (1) is waiting, 1 - 2 wraps to 4, which is e, the last line, so the show
    // ends after it. In the distribution case p8 (1) waiting gives p10 (3) at 2000; then p7 (0)
    // waiting gives p9 (2) at 4000. The 5 s delay starts afresh at each step back, hence 9000 and
    // 14000 for the next two.
    const BackCase cases[] = {
        { "b waiting while a is shown: e, then the end", false, abcde, { 2000 }, std::nullopt,
            { "a.bmp", "e.bmp" }, { 0, 2000 } },
        { "d waiting while c is shown: b, and on", false, abcde, { 12000 }, std::nullopt,
            { "a.bmp", "b.bmp", "c.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp" },
            { 0, 5000, 10000, 12000, 17000, 22000, 27000 } },
        { "second pass, a waiting while e is shown: d", true, abcde, { 22000 }, 33000,
            { "a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "d.bmp", "e.bmp", "a.bmp" },
            { 0, 5000, 10000, 15000, 20000, 22000, 27000, 32000 } },
        { "distribution file: line 8 waiting gives 10; later line 7 waiting gives 9", true,
            kTenLineDistribution, { 2000, 4000 }, 15000,
            { "p7.bmp", "p10.bmp", "p9.bmp", "p10.bmp", "p7.bmp" }, { 0, 2000, 4000, 9000, 14000 } },
        { "a single picture line is shown again", true, "a.bmp\n", { 2000 }, 8000,
            { "a.bmp", "a.bmp", "a.bmp" }, { 0, 2000, 7000 } },
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, c.loop);
        rig.showFile(c.showBytes);
        rig.pictures(
            { "a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "p7.bmp", "p8.bmp", "p9.bmp", "p10.bmp" });
        for (const std::uint32_t at : c.backspaceAt)
            rig.pump().keyAt(at, platform::vk::kBackspace, 8);
        if (c.escAt)
            rig.pump().keyAt(*c.escAt, platform::vk::kEscape, 27);
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), c.shown);
        EXPECT_EQ(rig.presenter.shownTicks(), c.ticks);
        EXPECT_TRUE(rig.platform.boxes.shown().empty());
        EXPECT_EQ(rig.host.restores, 1);
    }
}

TEST(ShowLines, BadLinesAndPicturesAskAndYesGoesOn)
{
    RunnerRig rig(5, false);
    rig.pictures({ "bad.bmp", "a.bm" });
    rig.presenter.failing = { "bad.bmp" };
    // Line ends count towards the length: "a.bm" with its LF makes five characters and is taken as
    // a picture, without it four and is refused.
    rig.showFile("ab\n" // two characters and the line end
                 "\n"
                 "missing.bmp\n"
                 "C:\\old\\gone.bmp\n"
                 "bad.bmp\n"
                 "a.bm\n" // four characters and the line end: a picture
                 "a.bm"); // the same without a line end, the last line: bad
    const Paths expected = {
        "show.lst\n\nError reading slide show file line 1: ab\n\n\nContinue slide show?",
        "show.lst\n\nError reading slide show file line 2: \nblank line.\n\nContinue slide show?",
        "show.lst\n\nError opening image file missing.bmp on line 3.\n\nContinue slide show?",
        "show.lst\n\nError opening image file gone.bmp on line 4.\n\nContinue slide show?",
        "show.lst\n\nError in image file bad.bmp on line 5.\n\nContinue slide show?",
        "show.lst\n\nError reading slide show file line 7: a.bm\n\nContinue slide show?",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        rig.platform.boxes.answerYes();
    // The cursor's display count: at 0 or above the cursor is visible, below 0 it is hidden. It
    // must be visible while a question waits for an answer.
    std::vector<int> cursorAtBoxes;
    rig.platform.boxes.onShow = [&](const auto&) { cursorAtBoxes.push_back(rig.platform.cursor.count()); };
    // Starts at 0 so that the check for a hidden cursor fails if a.bm is never loaded.
    int cursorAtPicture = 0;
    rig.presenter.onLoad = [&](const std::string& path) {
        if (path == "a.bm")
            cursorAtPicture = rig.platform.cursor.count();
    };
    rig.run();

    EXPECT_EQ(rig.boxTexts(), expected);
    for (const auto& box : rig.platform.boxes.shown())
        EXPECT_EQ(box.flags, platform::mb::kYesNoStop);
    for (const int count : cursorAtBoxes)
        EXPECT_GE(count, 0);
    EXPECT_LT(cursorAtPicture, 0); // hidden again after Yes
    EXPECT_EQ(rig.presenter.shownPaths(), Paths { "a.bm" });
    EXPECT_EQ(rig.host.restores, 1);
}

TEST(ShowLines, EveryReadIsALineSoLongLinesCountAsSeveral)
{
    RunnerRig rig(5, false);
    // A picture path of exactly 259 characters is read whole; its line end
    // then comes as a blank line of its own.
    const std::string folder = "ddd";
    // "ddd/" and 255 letters make 259. The folder is needed because a single file name on Linux
    // cannot be longer than 255 bytes.
    const std::string longName = folder + "/" + std::string(255, 'p');
    // Must come before writeFile, which does not create folders.
    std::filesystem::create_directory(folder);
    writeFile(longName, "");
    rig.pictures({ "a.bmp" });
    const std::string x259(259, 'x');
    const std::string x41(41, 'x');
    // Read in pieces of at most 259 characters, this gives six lines: 259 x, 41 x with the LF,
    // a.bmp, zz, the long name, and the LF left over from it. The questions are about 1, 2, 4 and
    // 6.
    rig.showFile(x259 + x41 + "\n" + "a.bmp\n" + "zz\n" + longName + "\n");
    for (int i = 0; i < 4; ++i)
        rig.platform.boxes.answerYes();
    rig.run();

    const Paths expected = {
        "show.lst\n\nError opening image file " + x259 + " on line 1.\n\nContinue slide show?",
        "show.lst\n\nError opening image file " + x41 + " on line 2.\n\nContinue slide show?",
        "show.lst\n\nError reading slide show file line 4: zz\n\n\nContinue slide show?",
        "show.lst\n\nError reading slide show file line 6: \nblank line.\n\nContinue slide show?",
    };
    EXPECT_EQ(rig.boxTexts(), expected);
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.bmp", longName }));
}

TEST(ShowLines, NoToAnyQuestionEndsTheShowWithTheDesktopBack)
{
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        { "a bad line", "x\n" },
        { "a missing picture", "missing.bmp\n" },
        { "a picture that does not decode", "bad.bmp\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loop is on, so the show cannot end by reaching the end of its list; the answer No has to
        // end it.
        RunnerRig rig(5, true);
        rig.pictures({ "a.bmp", "b.bmp", "bad.bmp" });
        rig.presenter.failing = { "bad.bmp" };
        // The bad line stands between two good ones, so a show that went on after No would load
        // b.bmp.
        rig.showFile(std::string("a.bmp\n") + c.line + "b.bmp\n");
        rig.platform.boxes.answerNo();
        rig.run();

        EXPECT_EQ(rig.platform.boxes.shown().size(), 1u);
        EXPECT_EQ(rig.state.running, 0);
        // loads also holds pictures that failed or were never shown, so a count of 0 means that
        // b.bmp was not even tried.
        EXPECT_EQ(std::count(rig.presenter.loads.begin(), rig.presenter.loads.end(), "b.bmp"), 0);
        EXPECT_GE(rig.platform.cursor.count(), 0);
        EXPECT_TRUE(inOrder(rig.journal, { "endPresentation", "caption hidden", "restoreMainWindow" }));
        EXPECT_TRUE(rig.presenter.loaded.empty());
        EXPECT_FALSE(rig.caption.visible);
        EXPECT_TRUE(rig.host.mainWindowVisible);
    }
}

TEST(ShowLines, PassWithoutPictureLinesIsAReadError)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool loop;
        std::string message;
    };
    // The number in the message is that of the line that could not be read, one after the last
    // line present: 1 for an empty file, 4 after three lines, 3 after two. A missing final line
    // end makes no difference to the count.
    const Case cases[] = {
        { "an empty list file", "", false, "show.lst\n\nSlide show file read error line 1!" },
        { "an empty list file, loop on", "", true, "show.lst\n\nSlide show file read error line 1!" },
        { "[ImageFiles] the last line, loop off", "[Settings]\ndelay=5\n[ImageFiles]\n", false,
            "show.lst\n\nSlide show file read error line 4!" },
        { "[ImageFiles] the last line, loop on", "[Settings]\ndelay=5\n[ImageFiles]\n", true,
            "show.lst\n\nSlide show file read error line 4!" },
        { "[ImageFiles] the last line without a line end", "[Settings]\n[ImageFiles]", true,
            "show.lst\n\nSlide show file read error line 3!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, c.loop);
        rig.showFile(c.bytes);
        rig.platform.boxes.answerOk();
        rig.run();
        ASSERT_EQ(rig.platform.boxes.shown().size(), 1u);
        EXPECT_EQ(rig.platform.boxes.shown()[0].text, c.message);
        EXPECT_EQ(rig.platform.boxes.shown()[0].flags, platform::mb::kOkStop);
        EXPECT_EQ(rig.state.running, 0);
        EXPECT_EQ(rig.host.restores, 1);
        EXPECT_GE(rig.platform.cursor.count(), 0);
        // The clock has not moved: the error comes at once, without a delay or a wait for another
        // pass.
        EXPECT_EQ(rig.now(), 0u);
    }
}

// From now on every read of the file fails as a read from a folder does, as
// if the disk that holds it gave way: the descriptor the show reads through
// is made to name the current folder.
void breakReadsOf(const std::filesystem::path& file)
{
    const std::filesystem::path target = std::filesystem::canonical(file);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // An unreadable link gives an empty path, which never equals target, so its error code
        // needs no check of its own.
        if (std::filesystem::read_symlink(entry.path(), error) != target)
            continue;
        const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        // dup2 puts the folder under the number the show's stream already uses, so the stream
        // notices nothing until its next read, which fails because a folder cannot be read as a
        // file. A failed assertion leaves just this helper, not the test that called it.
        ASSERT_GE(::dup2(folder, std::stoi(entry.path().filename().string())), 0);
        ::close(folder);
        // Only the first descriptor found on the file is replaced.
        return;
    }
    FAIL() << "the show's file is not open";
}

// A read that fails part-way through a pass, after lines were read: the
// stream's error, not the end of the file, names the line whose read failed.
TEST(ShowLines, ReadErrorPartWayThroughAPassEndsTheShowNamingItsLine)
{
    for (const bool loop : { false, true }) {
        SCOPED_TRACE(loop ? "loop on" : "loop off");
        RunnerRig rig(5, loop);
        rig.listOf({ "a.bmp" });
        rig.presenter.onLoad = [](const std::string&) { breakReadsOf(RunnerRig::kShowPath); };
        rig.platform.boxes.answerOk();
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), Paths { "a.bmp" });
        EXPECT_EQ(rig.boxTexts(), Paths { "show.lst\n\nSlide show file read error line 2!" });
        ASSERT_EQ(rig.platform.boxes.shown().size(), 1u);
        EXPECT_EQ(rig.platform.boxes.shown()[0].flags, platform::mb::kOkStop);
        EXPECT_EQ(rig.state.running, 0);
        EXPECT_EQ(rig.host.restores, 1);
    }
}

} // namespace
