#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/show/WriterFixture.h"

namespace {

const std::string kOldBytes
    = "[Settings]\nname=Old\ndelay=1\nloop=1\ndisplay name=1\n\n[ImageFiles]\nold.bmp\n";

// Forwards to the output file, then acts once a budget of bytes is spent.
class BudgetSink : public showformat::ByteSink {
public:
    BudgetSink(showformat::ByteSink& output, std::size_t budget, std::function<bool()> onSpent)
        : output_(output)
        , budget_(budget)
        , onSpent_(std::move(onSpent))
    { }
    bool write(std::string_view bytes) override
    {
        if (bytes.size() > budget_ && !onSpent_())
            return false;
        budget_ -= std::min(budget_, bytes.size());
        return output_.write(bytes);
    }

private:
    showformat::ByteSink& output_;
    std::size_t budget_;
    std::function<bool()> onSpent_;
};

DistributionWriter::OutputFilter afterBytes(std::size_t budget, const std::function<bool()>& onSpent)
{
    return
        [=](showformat::ByteSink& output) { return std::make_unique<BudgetSink>(output, budget, onSpent); };
}

// Takes every byte as written and lets none through to the output file.
DistributionWriter::OutputFilter swallowEveryByte()
{
    return [](showformat::ByteSink&) {
        struct Swallow : showformat::ByteSink {
            bool write(std::string_view) override { return true; }
        };
        return std::make_unique<Swallow>();
    };
}

// Picture lines "<stem><n><suffix>", n the length so far so that no two are
// alike, until they hold at least `bytes` bytes.
std::string pictureLines(std::size_t bytes, const std::string& stem, const std::string& suffix)
{
    std::string lines;
    while (lines.size() < bytes) {
        const std::string n = std::to_string(lines.size());
        lines.append(stem).append(n).append(suffix).append("\n");
    }
    return lines;
}

// A tmpfs mounted on a folder for the life of the object (needs the right to
// mount, which a test run as root normally has).
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& where, const char* options)
        : where_(where)
    {
        std::filesystem::create_directory(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool makeReadOnly()
    {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

class WriterFaultTest : public WriterTest {
protected:
    // A list file current, its distribution file beside it with old bytes.
    void SetUp() override
    {
        list = folder.write("summer.lst", "a.bmp\n\nb.bmp\n");
        output = folder.write("summer.dst", kOldBytes);
        makeCurrent(list);
        setPanel(9, false, false);
    }

    // Nothing of the write may show: the old file as it was, no temporary
    // file, the current file and the profile's "slide show" unchanged.
    void expectNothingChanged(const std::filesystem::path& where)
    {
        EXPECT_EQ(readBytes(output), kOldBytes);
        EXPECT_EQ(filesIn(where), (std::set<std::string> { "summer.lst", "summer.dst" }));
        EXPECT_EQ(state.file.showPath.str(), list);
        EXPECT_FALSE(scripted.profile.value(profile::kSection, profile::kSlideShow).has_value());
    }

    std::string list;
    std::string output;
};

TEST_F(WriterFaultTest, UnreadableSourceIsReportedAndNothingWritten)
{
    const std::string fifo = folder.file("fifo.lst");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& source : { folder.file("missing.lst"), fifo, folder.path().string() }) {
        scripted.boxes.clear();
        state.file.showPath = source;
        runCommandExpecting(
            { "Create distribution file for " + source + "?", source + "\n\nSlide show file open error!" });
    }
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string> { "summer.lst", "summer.dst", "fifo.lst" }));
    EXPECT_EQ(readBytes(output), kOldBytes);
}

TEST_F(WriterFaultTest, SourceReadErrorIsReported)
{
    // Reading a process's own memory at offset 0 fails with an I/O error,
    // though the file opens and is a regular file.
    if (!platform::openRegularFile("/proc/self/mem"))
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    state.file.showPath = std::string_view("/proc/self/mem");
    runCommandExpecting(
        { "Create distribution file for /proc/self/mem?", "Error creating distribution file (1)." });
    EXPECT_EQ(state.file.showPath.str(), "/proc/self/mem");
    EXPECT_FALSE(std::filesystem::exists("/proc/self/mem.dst"));
}

TEST_F(WriterFaultTest, DestinationThatIsAFolderIsAnOpenError)
{
    std::filesystem::remove(output);
    std::filesystem::create_directory(output);
    runCommandExpecting({ "Create distribution file for " + list + "?",
        output + "\n\nSlide show distribution file open error!" });
    EXPECT_TRUE(std::filesystem::is_directory(output));
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string> { "summer.lst", "summer.dst" }));
    EXPECT_EQ(state.file.showPath.str(), list);
}

TEST_F(WriterFaultTest, ReadOnlyMountIsAnOpenErrorAndTheOldFileStays)
{
    // On a read-only mount the file itself may not be written. (A writable
    // file in a folder the user may not write is rewritten in place.)
    const std::filesystem::path shows = folder.path() / "shows";
    TmpfsMount mount(shows, "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here to make a read-only folder";
    list = folder.write("shows/summer.lst", "a.bmp\n");
    output = folder.write("shows/summer.dst", kOldBytes);
    ASSERT_TRUE(mount.makeReadOnly());
    makeCurrent(list);

    runCommandExpecting({ "Create distribution file for " + list + "?",
        output + "\n\nSlide show distribution file open error!" });
    expectNothingChanged(shows);
}

TEST_F(WriterFaultTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    // The header goes through; the first picture line does not.
    writer.setOutputFilter(afterBytes(header(accountName(), 9, 0, 0).size() + 3, [] { return false; }));
    runCommandExpecting(
        { "Create distribution file for " + list + "?", "Error creating distribution file (2)." });
    expectNothingChanged(folder.path());
    EXPECT_EQ(state.file.isDistribution, 0);
}

TEST_F(WriterFaultTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    const std::filesystem::path shows = folder.path() / "full";
    TmpfsMount mount(shows, "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string pictures = pictureLines(std::size_t(40) * 1024, "picture-", ".bmp");
    list = folder.write("full/summer.lst", pictures);
    output = folder.write("full/summer.dst", kOldBytes);
    ASSERT_EQ(readBytes(list), pictures) << "the fixture itself must fit";
    makeCurrent(list);

    runCommandExpecting(
        { "Create distribution file for " + list + "?", "Error creating distribution file (2)." });
    expectNothingChanged(shows);
}

// A second hard link makes the writer rewrite the file in place, so it must
// put the old bytes back itself when a write fails.
TEST_F(WriterFaultTest, FailedInPlaceRewriteKeepsTheOldBytes)
{
    std::filesystem::create_hard_link(output, folder.path() / "copy.dst");
    writer.setOutputFilter(afterBytes(header(accountName(), 9, 0, 0).size() + 3, [] { return false; }));
    runCommandExpecting(
        { "Create distribution file for " + list + "?", "Error creating distribution file (2)." });
    EXPECT_EQ(readBytes(output), kOldBytes);
    EXPECT_EQ(filesIn(folder.path()), (std::set<std::string> { "summer.lst", "summer.dst", "copy.dst" }));
    EXPECT_EQ(state.file.showPath.str(), list);
}

TEST_F(WriterFaultTest, FullDiskDuringAnInPlaceRewritePutsTheOldBytesBack)
{
    // The new bytes do not fit beside the list; the old ones fit again.
    const std::filesystem::path shows = folder.path() / "full";
    TmpfsMount mount(shows, "size=256k");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string pictures = pictureLines(std::size_t(150) * 1024, "picture-", ".bmp");
    list = folder.write("full/summer.lst", pictures);
    output = folder.write("full/summer.dst", kOldBytes);
    std::filesystem::create_hard_link(output, shows / "copy.dst");
    makeCurrent(list);

    runCommandExpecting(
        { "Create distribution file for " + list + "?", "Error creating distribution file (2)." });
    EXPECT_EQ(readBytes(output), kOldBytes);
    EXPECT_EQ(filesIn(shows), (std::set<std::string> { "summer.lst", "summer.dst", "copy.dst" }));
    EXPECT_EQ(state.file.showPath.str(), list);
}

TEST_F(WriterFaultTest, KilledInTheMiddleOfALargeWriteLeavesTheOldFile)
{
    folder.write("summer.lst", pictureLines(std::size_t(4) * 1024 * 1024, "pictures/holiday-", ".jpg"));
    constexpr std::size_t kKillAfter = std::size_t(1024) * 1024;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writer.setOutputFilter(afterBytes(kKillAfter, [] { return ::raise(SIGKILL) == 0; }));
        writer.writeDistributionFile(list);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die mid-write";

    EXPECT_EQ(readBytes(output), kOldBytes);
    std::uintmax_t partial = 0;
    for (const std::string& name : filesIn(folder.path())) {
        if (name != "summer.lst" && name != "summer.dst")
            partial = std::filesystem::file_size(folder.path() / name);
    }
    EXPECT_GT(partial, kKillAfter / 2) << "the kill came when the new file was well under way";
}

TEST_F(WriterFaultTest, KilledWhileItsErrorBoxIsUpLeavesNoTemporary)
{
    // The user may end the program rather than answer the box; whatever the
    // failure, nothing of the write may be left in the folder by then.
    struct Failure {
        const char* what;
        DistributionWriter::OutputFilter filter;
    };
    const std::vector<Failure> failures {
        { "a failed write", afterBytes(3, [] { return false; }) },
        { "a read-back that is no distribution file", swallowEveryByte() },
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writer.setOutputFilter(failure.filter);
            scripted.boxes.onShow = [](const auto&) { ::raise(SIGKILL); };
            writer.writeDistributionFile(list);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die in its box";
        for (const std::string& name : filesIn(folder.path()))
            EXPECT_EQ(name.find(".lumaro-write-"), std::string::npos) << name;
    }
}

TEST_F(WriterFaultTest, WrittenFileThatReadsBackAsAListIsReported)
{
    // A file that, read back, holds no picture-section line.
    writer.setOutputFilter(swallowEveryByte());
    runCommandExpecting(
        { "Create distribution file for " + list + "?", "Error creating distribution file (3)." });
    EXPECT_EQ(readBytes(output), "") << "the written file stays on disk";
    EXPECT_EQ(state.file.showPath.str(), list);
    EXPECT_EQ(state.file.isDistribution, 0);
    EXPECT_FALSE(scripted.profile.value(profile::kSection, profile::kSlideShow).has_value());
}

} // namespace
