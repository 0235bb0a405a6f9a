#include "decoder/DecoderService.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder/Sandbox.h"
#include "decoder/SharedBlocks.h"
#include "imglib/BlockPool.h"
#include "imglib/DecodeProtocol.h"
#include "imglib/DibBlock.h"
#include "imglib/FileBuffers.h"

namespace decoder {

namespace {

constexpr int kSocketFd = 3;
constexpr int kExitDone = 0;
constexpr int kExitNotStarted = 2;
constexpr int kExitNoSandbox = 3;
constexpr int kExitBrokenRequest = 4;
constexpr std::uint64_t kBlockPixelBytes = 4;
// Beyond the picture's block: the blocks the program holds that stay mapped
// here (SharedBlocks), the decoders' working memory, thread stacks and Qt's
// images.
constexpr std::uint64_t kAddressSpaceMargin = std::uint64_t(1) << 30;

bool startedByProgram()
{
    struct stat status { };
    return fstat(kSocketFd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// Everything the decoders would otherwise open lazily, opened now.
void loadWhatDecodersNeed()
{
    QFontDatabase::families();
    QImageReader::supportedImageFormats();
}

std::size_t blockBytes(const PackedDib* dib)
{
    return 40 + 4 * std::size_t(dib->header.biClrUsed) + dib->header.biSizeImage;
}

// The block goes as it is, in its memfd, and is released here at once: the
// memfd stays lent until the program returns it.
bool reply(int code, PackedDib* dib, SharedBlocks& blocks)
{
    imglib::DecodeReply answer;
    answer.code = code;
    SharedBlocks::Loan loan;
    if (dib != nullptr) {
        if (blocks.lend(dib, loan)) {
            answer.bytes = blockBytes(dib);
            answer.offset = loan.offset;
            answer.loan = loan.id;
        } else {
            answer.code = kImgLibUnsupported;
        }
    }
    const bool sent = imglib::sendMessage(kSocketFd, &answer, sizeof answer, loan.fd);
    DIBFree(dib);
    return sent;
}

// The screen's profile and the colour-management switch, for the pictures
// decoded from now on. False for settings that cannot be right.
bool applySettings(const imglib::DecodeSettings& settings, int profileFd)
{
    std::vector<std::uint8_t> profile;
    if (settings.profileBytes > 0) {
        struct stat status { };
        if (profileFd < 0 || settings.profileBytes > imglib::kMaxProfileBytes
            || fstat(profileFd, &status) != 0 || std::uint64_t(status.st_size) < settings.profileBytes)
            return false;
        profile.resize(std::size_t(settings.profileBytes));
        if (pread(profileFd, profile.data(), profile.size(), 0) != ssize_t(profile.size()))
            return false;
    }
    SetImgLibDisplayProfile(profile.data(), profile.size());
    SetImgLibColourManagement(settings.colourManagement != 0 ? 1 : 0);
    return true;
}

bool answer(const imglib::DecodeRequest& request, int pictureFd, DecodeFunction decode, SharedBlocks& blocks)
{
    SetImgLibScreenSize(request.screenWidth, request.screenHeight);
    int code = kImgLibNoError;
    PackedDib* dib
        = decode(DecodeJob { pictureFd, request.nameHint, request.boxWidth, request.boxHeight }, code);
    return reply(dib != nullptr ? kImgLibNoError : code, dib, blocks);
}

union Incoming {
    imglib::DecodeRequest request;
    imglib::DecodeSettings settings;
    imglib::DecodeReturn returned;
};

// One message: true to go on, false when the program has gone; `broken` set
// for a message that is neither a request nor settings.
bool handleMessage(DecodeFunction decode, SharedBlocks& blocks, bool& broken)
{
    Incoming message { imglib::DecodeRequest {} };
    int fd = -1;
    const long got = imglib::receiveMessage(kSocketFd, &message, sizeof message, fd);
    bool goOn = got > 0;
    std::uint32_t magic = 0;
    if (got >= long(sizeof magic))
        std::memcpy(&magic, &message, sizeof magic);
    if (got == long(sizeof message.request) && magic == imglib::kDecodeRequestMagic && fd >= 0) {
        message.request.nameHint[imglib::kNameHintBytes - 1] = '\0';
        goOn = answer(message.request, fd, decode, blocks);
    } else if (got == long(sizeof message.settings) && magic == imglib::kDecodeSettingsMagic) {
        broken = !applySettings(message.settings, fd);
    } else if (got == long(sizeof message.returned) && magic == imglib::kDecodeReturnMagic && fd < 0) {
        blocks.returned(message.returned.loan, message.returned.lastHeld != 0);
        if (message.returned.lastHeld != 0)
            imglib::dropSpareFileBuffer();
    } else {
        broken = got != 0;
    }
    if (fd >= 0)
        close(fd);
    return goOn && !broken;
}

int serve(DecodeFunction decode)
{
    SharedBlocks blocks;
    imglib::BlockPool::instance().useMemory(&blocks);
    bool broken = false;
    while (handleMessage(decode, blocks, broken)) { }
    imglib::BlockPool::instance().useMemory(nullptr);
    return broken ? kExitBrokenRequest : kExitDone;
}

} // namespace

PackedDib* decodeWithLibrary(const DecodeJob& job, int& code)
{
    PackedDib* dib = ReadDescriptorIntoFittedDIB(job.fd, job.nameHint, job.boxWidth, job.boxHeight);
    code = dib != nullptr ? kImgLibNoError : GetLastImgLibError();
    return dib;
}

int runHelper(int argc, char** argv, DecodeFunction decode)
{
    if (!startedByProgram()) {
        std::fputs("lumaro-decoder: decodes pictures for lumaro, which starts it; it has no use of its own\n",
            stderr);
        return kExitNotStarted;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return kExitDone;
    close_range(kSocketFd + 1, ~0U, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about its environment are no concern of a decode.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QGuiApplication application(argc, argv);
    loadWhatDecodersNeed();
    const std::uint64_t budgetBytes = std::uint64_t(imglib::pixelBudget()) * kBlockPixelBytes;
    if (!enterSandbox(Confinement { budgetBytes + kAddressSpaceMargin })) {
        std::fputs("lumaro-decoder: cannot enter its sandbox\n", stderr);
        return kExitNoSandbox;
    }
    return serve(decode);
}

} // namespace decoder
