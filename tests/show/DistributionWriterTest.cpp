/*
 * Each fixture test makes a show file current, sets the panel, runs the create command and
 * compares the resulting bytes with an expected header and picture list. A plain list is turned
 * into a .dst file beside it, which then becomes the current file; a distribution file is
 * rewritten where it is. The tests also follow what the command leaves in the state, the panel and
 * the profile, and which files remain in the folder. The output path rule is tested by itself
 * first.
 */
#include <gtest/gtest.h>

#include "tests/show/WriterFixture.h"

namespace {

// A plain list's path has its extension replaced by .dst, or .dst added when the file name has
// none. A distribution file's path comes back unchanged, whatever its extension.
TEST(OutputPath, CutAtTheLastDotOfTheFileName)
{
    struct Case {
        const char* path;
        bool isDistribution;
        const char* output;
    };
    for (const Case& c : {
             // Only a dot after the last separator counts, with slash and backslash both
             // separating: my.shows/summer keeps its folder name and gains .dst. Of several dots
             // the last one is cut, so summer.tar.lst gives summer.tar.dst.
             Case { "shows/summer.lst", false, "shows/summer.dst" },
             Case { "shows/summer", false, "shows/summer.dst" },
             Case { "my.shows/summer", false, "my.shows/summer.dst" },
             Case { "C:\\shows\\summer.lst", false, "C:\\shows\\summer.dst" },
             Case { "C:\\my.shows\\summer", false, "C:\\my.shows\\summer.dst" },
             Case { "summer.dst", false, "summer.dst" },
             Case { "summer.tar.lst", false, "summer.tar.dst" },
             Case { "summer.", false, "summer.dst" },
             Case { "summer", false, "summer.dst" },
             Case { "shows/summer.lst", true, "shows/summer.lst" },
             Case { "notes.txt", true, "notes.txt" },
         })
        EXPECT_EQ(DistributionWriter::outputPathFor(c.path, c.isDistribution), c.output) << c.path;
}

TEST_F(WriterTest, ListBecomesDistributionFileBesideIt)
{
    std::filesystem::create_directory(folder.path() / "shows");
    // Mixed line ends and blank lines on purpose: the output below has one LF per entry and no
    // blank lines.
    const std::string list = folder.write("shows/summer.lst", "a.bmp\r\n\r\n\nb\r\nc.bmp\r\n\r\n");
    const std::string output = folder.file("shows/summer.dst");
    makeCurrent(list);
    // The arguments are delay, loop and display name, in the order the header takes them: 12,
    // false, true becomes 12, 0, 1.
    setPanel(12, false, true);

    runCommandExpecting({ "Create distribution file for " + list + "?" });

    EXPECT_EQ(readBytes(output), header(accountName(), 12, 0, 1) + "a.bmp\nb\nc.bmp\n");
    EXPECT_EQ(readBytes(list), "a.bmp\r\n\r\n\nb\r\nc.bmp\r\n\r\n") << "the list stays as it was";
    // The new file takes the list's place as the current show, so state, panel and profile must
    // all name it.
    EXPECT_EQ(state.file.showPath.str(), output);
    EXPECT_EQ(state.file.isDistribution, 1);
    EXPECT_EQ(state.file.distributorName.str(), accountName());
    EXPECT_EQ(panel.controlText(res::panel::kPathEdit), output);
    EXPECT_EQ(panel.controlText(res::panel::kDistributorLabel), accountName());
    EXPECT_EQ(panel.controlText(res::panel::kDelayEdit), "12");
    EXPECT_EQ(scripted.profile.value(profile::kSection, profile::kSlideShow), output);
    EXPECT_EQ(scripted.profile.value(profile::kSection, profile::kDelay), "12");
    EXPECT_EQ(scripted.profile.value(profile::kSection, profile::kLoop), "0");
    EXPECT_EQ(scripted.profile.value(profile::kSection, profile::kDisplayName), "1");
}

TEST_F(WriterTest, ExistingDistributionFileBesideIsReplacedWithoutAsking)
{
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    const std::string output = folder.write("summer.dst", header("Old", 1, 1, 1) + "old.bmp\n");
    makeCurrent(list);
    setPanel(5, true, false);
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    EXPECT_EQ(readBytes(output), header(accountName(), 5, 1, 0) + "a.bmp\n");
    // The exact set of names also shows that no temporary file is left behind.
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string> { "summer.lst", "summer.dst" }));
}

// Here the output path equals the list's own path, so the entries must have been read before the
// file is overwritten.
TEST_F(WriterTest, ListNamedDstIsRewrittenInPlace)
{
    const std::string list = folder.write("summer.dst", "a.bmp\n\nb.bmp\n");
    makeCurrent(list);
    // The .dst extension alone does not make a file a distribution file; this one has no header.
    ASSERT_EQ(state.file.isDistribution, 0);
    setPanel(7, true, true);
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    EXPECT_EQ(readBytes(list), header(accountName(), 7, 1, 1) + "a.bmp\nb.bmp\n");
    EXPECT_EQ(state.file.isDistribution, 1);
}

TEST_F(WriterTest, DistributionFileIsUpdatedInPlaceWithThePanelsSettings)
{
    // Its extension does not matter: a distribution file is rewritten where it is.
    const std::string show = folder.write("show.lst",
        "[Settings]\nname=Ann Lee\ndelay=3\nloop=0\nextra=1\n[ImageFiles]\r\nc.bmp\n\nb.bmp\na.bmp");
    makeCurrent(show);
    ASSERT_EQ(state.file.isDistribution, 1);
    setPanel(9, true, false);
    runCommandExpecting({ "Update distribution file " + show + "?" });
    // The distributor's name and the picture order are kept, while delay and loop come from the
    // panel. The unknown extra=1 line and the blank line are dropped, and the last entry still
    // ends without a newline.
    EXPECT_EQ(readBytes(show), header("Ann Lee", 9, 1, 0) + "c.bmp\nb.bmp\na.bmp");
    EXPECT_EQ(state.file.showPath.str(), show);
    EXPECT_EQ(state.file.distributorName.str(), "Ann Lee");
    EXPECT_EQ(filesIn(folder.path()), std::set<std::string> { "show.lst" });
}

TEST_F(WriterTest, SecondCommandAsksToUpdateTheNewFile)
{
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    makeCurrent(list);
    setPanel(5, true, false);
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    // Forgets the first question, so that only the second command's box is compared.
    scripted.boxes.clear();
    setPanel(6, true, false);
    const std::string output = folder.file("summer.dst");
    runCommandExpecting({ "Update distribution file " + output + "?" });
    EXPECT_EQ(readBytes(output), header(accountName(), 6, 1, 0) + "a.bmp\n");
}

TEST_F(WriterTest, RestrictedModeRewritesTheRestrictedFile)
{
    folder.write("lumrest.dst", header("Ann", 4, 0, 0) + "a.bmp\n");
    // The show is named by a relative path, which resolves only while the test folder is the
    // current directory.
    CurrentDirectory here(folder.path());
    state.restricted = 1;
    makeCurrent("lumrest.dst");
    setPanel(8, false, true);
    runCommandExpecting({ "Update distribution file lumrest.dst?" });
    EXPECT_EQ(readBytes(folder.file("lumrest.dst")), header("Ann", 8, 0, 1) + "a.bmp\n");
    // The path is stored as it was given, not made absolute.
    EXPECT_EQ(scripted.profile.value(profile::kSection, profile::kSlideShow), "lumrest.dst");
}

TEST_F(WriterTest, NoLeavesProfileAndFilesUntouched)
{
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    makeCurrent(list);
    setPanel(9, false, false);
    scripted.boxes.answerNo();
    writer.onCreateDistributionFile();
    EXPECT_EQ(scripted.boxes.shown().size(), 1u);
    // Answering No also keeps the panel's delay, loop and name settings out of the profile.
    EXPECT_TRUE(scripted.profile.empty());
    EXPECT_EQ(filesIn(folder.path()), std::set<std::string> { "summer.lst" });
    EXPECT_EQ(state.file.showPath.str(), list);
}

TEST_F(WriterTest, WorksOnTheCurrentFileNotThePathBeingTyped)
{
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    folder.write("other.lst", "b.bmp\n");
    makeCurrent(list);
    setPanel(5, true, false);
    // Changes the edit's text after the list was made current, so the two paths differ when the
    // command runs.
    panel.setControlText(res::panel::kPathEdit, folder.file("other.lst"));
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    EXPECT_EQ(readBytes(folder.file("summer.dst")), header(accountName(), 5, 1, 0) + "a.bmp\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.dst")));
}

TEST_F(WriterTest, SymlinkDestinationIsWrittenThroughToItsTarget)
{
    std::filesystem::create_directory(folder.path() / "real");
    const std::string target = folder.write("real/summer.dst", "old\n");
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    // The link's relative target is resolved from the folder that holds the link.
    std::filesystem::create_symlink("real/summer.dst", folder.path() / "summer.dst");
    makeCurrent(list);
    setPanel(5, true, false);
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    // Renaming a new file over the link would have replaced the link itself and left the target
    // with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "summer.dst"));
    EXPECT_EQ(readBytes(target), header(accountName(), 5, 1, 0) + "a.bmp\n");
    EXPECT_EQ(filesIn(folder.path() / "real"), std::set<std::string> { "summer.dst" });
}

TEST_F(WriterTest, PermissionsFollowTheReplacedFileOrTheUmask)
{
    const std::string list = folder.write("summer.lst", "a.bmp\n");
    const std::string output = folder.write("summer.dst", "old\n");
    // Under the common umask 022 a new file would get 0644, so finding 0640 afterwards shows that
    // the old file's mode was carried over.
    std::filesystem::permissions(output, std::filesystem::perms(0640));
    makeCurrent(list);
    setPanel(5, true, false);
    runCommandExpecting({ "Create distribution file for " + list + "?" });
    EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms(0640));

    const std::string fresh = folder.write("fresh.lst", "a.bmp\n");
    // There is no fresh.dst to copy a mode from, so the umask decides: 0666 without the bits of
    // 027 is 0640. The mask belongs to the whole process and is put back after the command.
    const mode_t previous = ::umask(027);
    makeCurrent(fresh);
    scripted.boxes.clear();
    runCommandExpecting({ "Create distribution file for " + fresh + "?" });
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(folder.file("fresh.dst")).permissions(), std::filesystem::perms(0640));
}

} // namespace
