/*
 * Checks what the writer does to a destination file that already exists: one it may not write is
 * reported and left unchanged, and one it may write gets new bytes without being replaced. The
 * fixture gives the folder and destination to the unprivileged account; each test adjusts them
 * with the suite's own rights, runs the command through runUnprivileged, then examines the disk.
 * As root that body runs in a forked child, so changes to state are lost when it ends and have to
 * be checked inside it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/show/WriterFixture.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Lists old.bmp, which the command's output never holds, so an untouched file cannot pass for a
// rewritten one.
const std::string kOldBytes
    = "[Settings]\nname=Old\ndelay=1\nloop=1\ndisplay name=1\n\n[ImageFiles]\nold.bmp\n";

struct stat statOf(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// The writer run by an account that permission bits do stop (nobody, when
// the suite runs as root), in a folder of that account's own.
class WriterPermissionTest : public WriterTest {
protected:
    void SetUp() override
    {
        account = unprivilegedAccount();
        // mkdtemp creates the folder with mode 0700, so when the suite runs as root the account
        // could not enter it without owning it.
        giveTo(folder.path().string(), account.uid, account.gid);
        list = folder.write("summer.lst", "a.bmp\n\nb.bmp\n");
        output = folder.write("summer.dst", kOldBytes);
        giveTo(output, account.uid, account.gid);
        setPanel(9, false, true);
    }
    void TearDown() override
    {
        // A case may leave the folder at 0555, where an ordinary owner cannot delete entries, so
        // TempFolder's removal would fail silently.
        fs::permissions(folder.path(), fs::perms(0700));
        WriterTest::TearDown();
    }

    static void giveTo(const std::string& path, uid_t uid, gid_t gid)
    {
        if (canChangeOwners()) {
            ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
        }
    }

    // What the command writes for the account it runs as.
    std::string writtenBytes() const { return header(accountName(), 9, 0, 1) + "a.bmp\nb.bmp\n"; }

    TestAccount account {};
    std::string list;
    std::string output;
};

TEST_F(WriterPermissionTest, WriteProtectedDestinationIsAnOpenErrorAndStaysAsItWas)
{
    fs::permissions(output, fs::perms(0444));
    runUnprivileged([&] {
        makeCurrent(list);
        runCommandExpecting({ "Create distribution file for " + list + "?",
            output + "\n\nSlide show distribution file open error!" });
        EXPECT_EQ(readBytes(output), kOldBytes);
        EXPECT_EQ(state.file.showPath.str(), list);
    });
    EXPECT_EQ(fs::status(output).permissions(), fs::perms(0444));
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string> { "summer.lst", "summer.dst" }));
}

struct InPlaceCase {
    const char* name;
    bool needsRoot; // to hand the file to another owner or group
    // Runs before the rights are dropped, so it may still change owners.
    std::function<void(WriterPermissionTest&, const std::string& output)> arrange;
};

void PrintTo(const InPlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class WriterInPlaceTest : public WriterPermissionTest, public testing::WithParamInterface<InPlaceCase> { };

// The file itself stays: its inode, so every hard link, its owner, group and
// mode; only its bytes are new.
TEST_P(WriterInPlaceTest, WritableFileIsRewrittenInPlace)
{
    const InPlaceCase& c = GetParam();
    if (c.needsRoot && !canChangeOwners())
        GTEST_SKIP() << "handing the file to another owner needs root";
    c.arrange(*this, output);
    // Taken after arrange, which itself changes modes, owners or the link count; with the extra
    // hard link, st_nlink is already 2 here.
    const struct stat before = statOf(output);
    std::set<std::string> names = filesIn(folder.path());
    runUnprivileged([&] {
        makeCurrent(list);
        runCommandExpecting({ "Create distribution file for " + list + "?" });
        EXPECT_EQ(readBytes(output), writtenBytes());
        EXPECT_EQ(state.file.showPath.str(), output);
    });
    const struct stat after = statOf(output);
    // A new file renamed over the old one would have another inode and leave copy.dst with the old
    // bytes.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(filesIn(folder.path()), names) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterInPlaceTest,
    testing::Values(InPlaceCase { "InAFolderTheUserMayNotWrite", false,
                        [](WriterPermissionTest&, const std::string& output) {
                            // No entry can be created or renamed here, yet the file's own mode
                            // still lets its owner write it.
                            fs::permissions(fs::path(output).parent_path(), fs::perms(0555));
                        } },
        InPlaceCase { "WithAnotherHardLink", false,
            [](WriterPermissionTest&, const std::string& output) {
                fs::create_hard_link(output, fs::path(output).parent_path() / "copy.dst");
            } },
        InPlaceCase { "OwnedByAnotherAccount", true,
            [](WriterPermissionTest&, const std::string& output) {
                // With root as owner and group, only the 0666 mode's bits for others let the
                // account write.
                ASSERT_EQ(::chown(output.c_str(), 0, 0), 0);
                fs::permissions(output, fs::perms(0666));
            } },
        InPlaceCase { "InAGroupTheUserIsNotIn", true,
            [](WriterPermissionTest&, const std::string& output) {
                // The account owns the file but, its supplementary groups dropped, could not give
                // a replacement group 0.
                ASSERT_EQ(::chown(output.c_str(), unprivilegedAccount().uid, 0), 0);
                fs::permissions(output, fs::perms(0664));
            } }),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

} // namespace
