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
#include "imglib/DecodeProtocol.h"
#include "imglib/DibBlock.h"

namespace decoder {

namespace {

constexpr int kSocketFd = 3;
constexpr int kExitDone = 0;
constexpr int kExitNotStarted = 2;
constexpr int kExitNoSandbox = 3;
constexpr int kExitBrokenRequest = 4;
constexpr std::uint64_t kBlockPixelBytes = 4;
// Beyond the picture's block: the last picture's block held as a spare (at
// most kLargestSpareBytes), the decoders' working memory, thread stacks and
// Qt's images.
constexpr std::size_t kLargestSpareBytes = std::size_t(512) << 20;
constexpr std::uint64_t kAddressSpaceMargin = kLargestSpareBytes + (std::uint64_t(512) << 20);
constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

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

bool writeAll(int fd, const std::uint8_t* data, std::size_t bytes)
{
    while (bytes > 0) {
        const ssize_t written = write(fd, data, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        bytes -= std::size_t(written);
    }
    return true;
}

// The block in a sealed memfd: the one copy the picture costs.
int blockInMemfd(const PackedDib* dib)
{
    const int memfd = memfd_create("lumaro-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd < 0)
        return -1;
    const std::size_t bytes = blockBytes(dib);
    if (!writeAll(memfd, reinterpret_cast<const std::uint8_t*>(dib), bytes)
        || fcntl(memfd, F_ADD_SEALS, kSeals) != 0) {
        close(memfd);
        return -1;
    }
    return memfd;
}

bool reply(int code, PackedDib* dib)
{
    imglib::DecodeReply answer;
    answer.code = code;
    int memfd = -1;
    if (dib != nullptr) {
        memfd = blockInMemfd(dib);
        answer.bytes = blockBytes(dib);
        if (memfd < 0) {
            answer.code = kImgLibOutOfMemory;
            answer.bytes = 0;
        }
    }
    const bool sent = imglib::sendMessage(kSocketFd, &answer, sizeof answer, memfd);
    if (memfd >= 0)
        close(memfd);
    return sent;
}

// The block of the last picture is held until the next one is decoded and
// then released while that one is live, so that the library keeps it as its
// spare: same-sized pictures in a row then reuse their pages, as they do in
// the program's own process. A block too large to be kept as a spare goes
// before the next decode, so that two giant pictures never meet under the
// address-space limit.
class HeldBlock {
public:
    ~HeldBlock() { DIBFree(held_); }
    void beforeDecode()
    {
        if (held_ != nullptr && blockBytes(held_) > kLargestSpareBytes)
            replace(nullptr);
    }
    void replace(PackedDib* next)
    {
        DIBFree(held_);
        held_ = next;
    }

private:
    PackedDib* held_ = nullptr;
};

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

bool answer(const imglib::DecodeRequest& request, int pictureFd, DecodeFunction decode, HeldBlock& held)
{
    SetImgLibScreenSize(request.screenWidth, request.screenHeight);
    int code = kImgLibNoError;
    held.beforeDecode();
    PackedDib* dib
        = decode(DecodeJob { pictureFd, request.nameHint, request.boxWidth, request.boxHeight }, code);
    held.replace(dib);
    return reply(dib != nullptr ? kImgLibNoError : code, dib);
}

union Incoming {
    imglib::DecodeRequest request;
    imglib::DecodeSettings settings;
};

// One message: true to go on, false when the program has gone; `broken` set
// for a message that is neither a request nor settings.
bool handleMessage(DecodeFunction decode, HeldBlock& held, bool& broken)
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
        goOn = answer(message.request, fd, decode, held);
    } else if (got == long(sizeof message.settings) && magic == imglib::kDecodeSettingsMagic) {
        broken = !applySettings(message.settings, fd);
    } else {
        broken = got != 0;
    }
    if (fd >= 0)
        close(fd);
    return goOn && !broken;
}

int serve(DecodeFunction decode)
{
    HeldBlock held;
    bool broken = false;
    while (handleMessage(decode, held, broken)) { }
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
