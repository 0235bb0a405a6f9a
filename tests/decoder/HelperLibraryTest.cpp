// The helper as the viewer uses it: pictures decoded in the sandbox, and a
// helper that misbehaves (killed, stuck, over its memory, breaking out of its
// sandbox) killed and replaced, the picture failing with the library's code.
#include "picture/HelperLibrary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QtGui/QColorSpace>
#include <QtGui/QImage>

#include <linux/landlock.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "picture/ImgLibAdapter.h"
#include "tests/support/TempFolder.h"

namespace {

std::string hookFile(const TempFolder& folder, const std::string& name, const std::string& hook)
{
    return folder.write(name, "LUMARO-HOOK " + hook + "\n");
}

std::string pngFile(const TempFolder& folder, const std::string& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 90));
    std::string path = folder.file(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// The same bytes as the library makes in this process, fitted to the box
// when there is one.
bool sameAsInProcess(
    const PackedDib* fromHelper, const std::string& path, int boxWidth = 0, int boxHeight = 0)
{
    ImgLibAdapter inProcess;
    const DibPtr local(inProcess.readFittedDIB(path.c_str(), boxWidth, boxHeight), DibDeleter { &inProcess });
    if (local == nullptr || fromHelper == nullptr)
        return false;
    const std::size_t bytes = 40 + 4 * std::size_t(local->header.biClrUsed) + local->header.biSizeImage;
    return std::memcmp(local.get(), fromHelper, bytes) == 0;
}

bool landlockAvailable()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

class HelperLibraryTest : public ::testing::Test {
protected:
    HelperLibrary library { LUMARO_HOOKED_DECODER };
    TempFolder folder;

    // Decodes path and expects the code; the block, if any, is released.
    void expectCode(const std::string& path, int code)
    {
        const DibPtr dib(library.readFileIntoDIB(path.c_str()), DibDeleter { &library });
        EXPECT_EQ(dib == nullptr ? library.lastError() : kImgLibNoError, code) << path;
    }
    void expectGoodPictureDecodes()
    {
        const std::string good = pngFile(folder, "good.png", 40, 30);
        const DibPtr block(library.readFileIntoDIB(good.c_str()), DibDeleter { &library });
        ASSERT_NE(block.get(), nullptr) << library.lastError();
        EXPECT_TRUE(sameAsInProcess(block.get(), good));
    }
};

TEST_F(HelperLibraryTest, DecodesAsTheLibraryDoesAndKeepsTheHelperForTheNext)
{
    expectGoodPictureDecodes();
    const pid_t first = library.process().pid();
    expectGoodPictureDecodes();
    EXPECT_EQ(library.process().pid(), first);
}

// The helper decodes into memory this process maps as it is, and writes a
// later picture only into memory this process has released: slides held on
// the screen and for a step back keep their pixels.
TEST_F(HelperLibraryTest, HeldPicturesKeepTheirPixelsWhileMoreAreDecoded)
{
    const QRgb colours[] = { qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0) };
    std::vector<std::string> paths;
    for (const QRgb colour : colours) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        paths.push_back(folder.file("solid" + std::to_string(paths.size()) + ".png"));
        ASSERT_TRUE(image.save(QString::fromStdString(paths.back()), "PNG"));
    }
    auto colourOf = [](const PackedDib* dib) {
        const std::uint8_t* pixel = dibPixels(dib);
        return qRgb(pixel[2], pixel[1], pixel[0]);
    };
    std::vector<DibPtr> held;
    for (const std::size_t next : { 0, 1, 2, 3, 0, 1 }) {
        if (held.size() == 3)
            held.erase(held.begin());
        held.emplace_back(library.readFileIntoDIB(paths[next].c_str()), DibDeleter { &library });
        ASSERT_NE(held.back(), nullptr) << library.lastError();
        for (std::size_t i = 0; i < held.size(); ++i)
            EXPECT_TRUE(sameAsInProcess(held[i].get(), paths[(next + 4 - held.size() + 1 + i) % 4]))
                << "slide " << i << " after picture " << next;
        EXPECT_EQ(colourOf(held.back().get()), colours[next]);
    }
}

TEST_F(HelperLibraryTest, TheShippedHelperDecodesToo)
{
    HelperLibrary shipped(LUMARO_DECODER);
    const std::string good = pngFile(folder, "shipped.png", 17, 9);
    const DibPtr dib(shipped.readFileIntoDIB(good.c_str()), DibDeleter { &shipped });
    ASSERT_NE(dib, nullptr) << shipped.lastError();
    EXPECT_TRUE(sameAsInProcess(dib.get(), good));
}

// Only what the screen shows crosses: the helper fits the picture to the box.
TEST_F(HelperLibraryTest, PictureComesBackFittedToTheScreen)
{
    const std::string large = pngFile(folder, "large.png", 80, 60);
    const DibPtr block(library.readFittedDIB(large.c_str(), 20, 15), DibDeleter { &library });
    ASSERT_NE(block.get(), nullptr) << library.lastError();
    EXPECT_EQ(block->header.biWidth, 20);
    EXPECT_EQ(block->header.biHeight, 15);
    EXPECT_TRUE(sameAsInProcess(block.get(), large, 20, 15));
}

// The colour-management switch reaches the helper: a picture in Adobe RGB
// comes back with it on and off as this process decodes it with the same
// switch.
TEST_F(HelperLibraryTest, ColourManagementSwitchReachesTheHelper)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(30, 200, 60));
    image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const std::string tagged = folder.file("adobe.jpg");
    ASSERT_TRUE(image.save(QString::fromStdString(tagged), "JPEG", 95));
    for (const bool on : { true, false }) {
        SCOPED_TRACE(on ? "on" : "off");
        library.setColourManagement(on);
        SetImgLibColourManagement(on ? 1 : 0);
        const DibPtr block(library.readFileIntoDIB(tagged.c_str()), DibDeleter { &library });
        ASSERT_NE(block.get(), nullptr) << library.lastError();
        EXPECT_TRUE(sameAsInProcess(block.get(), tagged));
    }
    SetImgLibColourManagement(1);
}

// Text draws with the system's fonts, which the sandbox lets the helper read.
TEST_F(HelperLibraryTest, DrawingWithTextDecodesAsInProcess)
{
    const std::string drawing = folder.write("text.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='40'>"
        "<rect width='120' height='40' fill='white'/>"
        "<text x='4' y='30' font-family='DejaVu Sans' font-size='28' fill='black'>Lumaro</text></svg>");
    const DibPtr block(library.readFileIntoDIB(drawing.c_str()), DibDeleter { &library });
    ASSERT_NE(block.get(), nullptr) << library.lastError();
    EXPECT_TRUE(sameAsInProcess(block.get(), drawing));
    const std::uint8_t* pixels = dibPixels(block.get());
    bool anyDark = false;
    for (std::size_t i = 0; i < block->header.biSizeImage; i += 4)
        anyDark = anyDark || pixels[i] < 64;
    EXPECT_TRUE(anyDark) << "the text was not drawn";
}

TEST_F(HelperLibraryTest, FailuresKeepTheLibraryCodes)
{
    expectCode(folder.write("empty.png", ""), kImgLibUnsupported);
    expectCode(folder.write("junk.png", "not a picture at all"), kImgLibUnsupported);
    expectCode(folder.file("missing.png"), kImgLibBadArgument);
    expectCode(folder.path().string(), kImgLibBadArgument);
}

TEST_F(HelperLibraryTest, HelperKilledMidDecodeFailsThatPictureAndTheNextDecodes)
{
    struct KillingWatch : DecodeWatch {
        pid_t victim = -1;
        void decodeStarted() override { }
        Verdict waitFor(int /*fd*/) override
        {
            ::kill(victim, SIGTERM);
            usleep(20000);
            return Verdict::KeepWaiting;
        }
    };
    library.readFileIntoDIB(pngFile(folder, "warm.png", 4, 4).c_str());
    KillingWatch watch;
    watch.victim = library.process().pid();
    const std::string stuck = hookFile(folder, "stuck.png", "sleep 30");
    EXPECT_EQ(library.readWatched(stuck.c_str(), 0, 0, &watch), nullptr);
    EXPECT_EQ(library.lastError(), kImgLibUnsupported);
    expectGoodPictureDecodes();
    EXPECT_NE(library.process().pid(), watch.victim);
}

TEST_F(HelperLibraryTest, HelperEndedWhileIdleIsReplacedForTheNextPicture)
{
    expectGoodPictureDecodes();
    const pid_t first = library.process().pid();
    ::kill(first, SIGKILL);
    pollfd gone { library.process().socket(), POLLIN, 0 };
    ASSERT_EQ(poll(&gone, 1, 5000), 1) << "the helper did not end";
    expectGoodPictureDecodes();
    EXPECT_NE(library.process().pid(), first);
}

TEST_F(HelperLibraryTest, CrashIsUnsupportedAndReplaced)
{
    expectCode(hookFile(folder, "crash.png", "crash"), kImgLibUnsupported);
    expectGoodPictureDecodes();
}

TEST_F(HelperLibraryTest, DecodeOverItsTimeBudgetIsUnsupportedAndTheHelperReplaced)
{
    library.setTimeBudget(std::chrono::milliseconds(300));
    expectCode(hookFile(folder, "slow.png", "sleep 30"), kImgLibUnsupported);
    // The budget counts the fresh helper's start too, which a loaded machine
    // may stretch past 300 ms.
    library.setTimeBudget(HelperLibrary::kDefaultTimeBudget);
    expectGoodPictureDecodes();
}

TEST_F(HelperLibraryTest, AddressSpaceLimitMakesAnOverlargeAllocationOutOfMemory)
{
    expectCode(hookFile(folder, "huge.png", "allocate"), kImgLibOutOfMemory);
    expectGoodPictureDecodes();
}

// Each of these is what a decoder taken over by its file might try: the
// filter ends the helper with SIGSYS before the call does anything.
TEST_F(HelperLibraryTest, ForbiddenCallsKillTheHelperBySeccomp)
{
    const std::string outside = folder.file("written-by-helper");
    const struct {
        const char* hook;
    } cases[] = { { "write" }, { "socket" }, { "spawn" }, { "exec" } };
    for (const auto& row : cases) {
        const std::string hook = std::string(row.hook) + " " + outside;
        expectCode(hookFile(folder, std::string(row.hook) + ".png", hook), kImgLibUnsupported);
        // The helper had to be reaped with the signal the filter sends.
        const int status = library.process().lastEndStatus();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << row.hook << " status " << status;
        EXPECT_FALSE(std::filesystem::exists(outside)) << row.hook;
        expectGoodPictureDecodes();
    }
}

// Any call outside those the decoders make fails and does nothing; the
// helper lives on.
TEST_F(HelperLibraryTest, CallsNoDecoderMakesFailWithoutEffect)
{
    expectGoodPictureDecodes();
    const pid_t helper = library.process().pid();
    for (const std::string& hook : { std::string("ipc"), "tkill " + std::to_string(getpid()) }) {
        expectCode(hookFile(folder, "hook.png", hook), kImgLibBadArgument);
        EXPECT_EQ(library.process().pid(), helper) << hook;
    }
}

TEST_F(HelperLibraryTest, FilesOutsideTheDecodersFoldersCannotBeRead)
{
    if (!landlockAvailable())
        GTEST_SKIP() << "the kernel has no Landlock: reading is not confined here";
    const std::string secret = folder.write("secret.txt", "private");
    expectCode(hookFile(folder, "read.png", "read " + secret), kImgLibBadArgument);
}

} // namespace
