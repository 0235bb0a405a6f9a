/*
 * Reads pictures by sending an open descriptor to a separate decoder process and mapping the block
 * it answers with. A read goes through openPicture, sendRequest, a wait and receiveReply in that
 * order, one request at a time over one socket. Blocks that arrive as mappings are recorded in
 * mapped_ with the pid of their lender, and that map later decides whether reduceDIB,
 * createDIBPalette and dibFree treat a block as a helper's or as this process's own. Settings
 * travel in a message of their own, sent when the running helper does not have them yet.
 */
#include "picture/HelperLibrary.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imglib/DecodeProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Opened as the library opens a picture: never waiting on a FIFO, only a
// regular file accepted.
int openPicture(const char* path)
{
    if (path == nullptr || *path == '\0')
        return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status { };
    // The check is made on the open descriptor and not on the path, so the file checked is the
    // file handed over even if the path is replaced meanwhile.
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// The file name's suffix, which the library takes as a format hint.
void copyNameHint(const char* path, char (&hint)[imglib::kNameHintBytes])
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    // A dot in a directory name does not count: "a.b/cat.jpeg" gives "x.jpeg" and "a.b/cat" gives
    // "x". The "x", at most kNameHintBytes - 2 characters of suffix and the closing zero just fill
    // the array.
    std::string text = "x";
    if (dot != nullptr)
        text += std::string(dot).substr(0, imglib::kNameHintBytes - 2);
    std::memcpy(hint, text.c_str(), text.size() + 1);
}

bool readable(int fd, int timeoutMs)
{
    pollfd ready { fd, POLLIN, 0 };
    // A hang-up also makes poll return 1, so a helper that dies ends the wait and receiveReply
    // finds out. An interrupted poll returns -1 and counts as not readable yet; both waits then
    // loop again.
    return poll(&ready, 1, timeoutMs) > 0;
}

} // namespace

HelperLibrary::HelperLibrary(std::string helperExecutable)
    : process_(std::move(helperExecutable))
{ }

HelperLibrary::~HelperLibrary()
{
    for (auto& [dib, lent] : mapped_)
        imglib::releaseReplyBlock(lent.block);
}

PackedDib* HelperLibrary::readFileIntoDIB(const char* path)
{
    return readWatched(path, 0, 0, nullptr);
}

PackedDib* HelperLibrary::readFittedDIB(const char* path, int width, int height)
{
    return readWatched(path, width, height, nullptr);
}

PackedDib* HelperLibrary::readWatched(const char* path, int width, int height, DecodeWatch* watch)
{
    const int pictureFd = openPicture(path);
    if (pictureFd < 0)
        return failWith(kImgLibBadArgument);
    PackedDib* dib = nullptr;
    const int code = decode(pictureFd, path, Box { width, height }, watch, dib);
    close(pictureFd);
    return code == kImgLibNoError ? dib : failWith(code);
}

int HelperLibrary::decode(int pictureFd, const char* path, Box box, DecodeWatch* watch, PackedDib*& out)
{
    if (!sendRequest(pictureFd, path, box))
        return kImgLibUnsupported;
    if (watch)
        watch->decodeStarted();
    // After a wait that was given up the helper must go: its late reply would otherwise sit in the
    // socket and be taken for the answer to the next request.
    switch (waitForReply(watch)) {
    case Wait::Ready:
        return receiveReply(out);
    case Wait::Stopped:
        process_.kill();
        return kDecodeStopped;
    case Wait::OverTime:
        process_.kill();
        return kImgLibUnsupported;
    }
    return kImgLibUnsupported;
}

// A helper that ended while idle is found out by the send and replaced once.
bool HelperLibrary::sendRequest(int pictureFd, const char* path, Box box)
{
    imglib::DecodeRequest request;
    request.boxWidth = box.width;
    request.boxHeight = box.height;
    request.screenWidth = screen_.width;
    request.screenHeight = screen_.height;
    copyNameHint(path, request.nameHint);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!process_.ensureRunning())
            return false;
        // The settings go first, so that the request is decoded under them. On the second attempt
        // the helper is a new process with a new pid, which makes sendSettings send them again.
        if (sendSettings() && imglib::sendMessage(process_.socket(), &request, sizeof request, pictureFd))
            return true;
        process_.reap();
    }
    return false;
}

bool HelperLibrary::sendSettings()
{
    // The setters put -1 here, which matches no running helper, so a change is sent before the
    // next request.
    if (settingsSentTo_ == process_.pid())
        return true;
    imglib::DecodeSettings settings;
    settings.colourManagement = colourManagement_ ? 1 : 0;
    int profileFd = -1;
    if (!displayProfile_.empty()) {
        profileFd = memfd_create("lumaro-screen-profile", MFD_CLOEXEC);
        if (profileFd < 0
            || write(profileFd, displayProfile_.data(), displayProfile_.size())
                != ssize_t(displayProfile_.size())) {
            if (profileFd >= 0)
                close(profileFd);
            return false;
        }
        settings.profileBytes = displayProfile_.size();
    }
    const bool sent = imglib::sendMessage(process_.socket(), &settings, sizeof settings, profileFd);
    if (profileFd >= 0)
        close(profileFd);
    if (sent)
        settingsSentTo_ = process_.pid();
    return sent;
}

HelperLibrary::Wait HelperLibrary::waitForReply(DecodeWatch* watch)
{
    if (!watch)
        return waitAlone();
    // Looks without waiting before it asks the watch, so a reply that is already there wins over a
    // verdict to stop.
    while (!readable(process_.socket(), 0)) {
        switch (watch->waitFor(process_.socket())) {
        case DecodeWatch::Verdict::KeepWaiting:
            break;
        case DecodeWatch::Verdict::Stop:
            return Wait::Stopped;
        case DecodeWatch::Verdict::OverTime:
            return Wait::OverTime;
        }
    }
    return Wait::Ready;
}

HelperLibrary::Wait HelperLibrary::waitAlone()
{
    const Clock::time_point deadline = Clock::now() + timeBudget_;
    for (;;) {
        // Rounded up, so that 0.4 ms left still polls for 1 ms and does not count as over. Each
        // turn polls for a second at most and measures what is left against the fixed deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::OverTime;
        if (readable(process_.socket(), static_cast<int>(std::min<long long>(left, 1000))))
            return Wait::Ready;
    }
}

// Anything but a clean reply (the helper gone, a malformed message or block)
// costs the helper its life: what it says next cannot be trusted.
int HelperLibrary::receiveReply(PackedDib*& out)
{
    imglib::DecodeReply reply;
    int memfd = -1;
    const long got = imglib::receiveMessage(process_.socket(), &reply, sizeof reply, memfd);
    if (got == 0) {
        const DecoderProcess::End end = process_.reap();
        return end == DecoderProcess::End::OutOfMemory ? kImgLibOutOfMemory : kImgLibUnsupported;
    }
    imglib::ReplyBlock block;
    const int code
        = got < 0 ? kImgLibUnsupported : imglib::readDecodeReply(&reply, std::size_t(got), memfd, block);
    if (memfd >= 0)
        close(memfd);
    // A failure reported in a whole, well-marked message without a descriptor leaves the helper
    // running for the next picture. memfd keeps its number after the close above, so it still
    // tells whether a descriptor came.
    const bool cleanFailure = got == long(sizeof reply) && reply.magic == imglib::kDecodeReplyMagic
        && reply.code == code && memfd < 0;
    if (code != kImgLibNoError) {
        if (!cleanFailure)
            process_.kill();
        return code;
    }
    out = block.dib;
    if (block.mapping == nullptr) {
        // A copy of this process's library: the memfd is free again at once.
        returnLoan(block.loan, process_.pid());
        return kImgLibNoError;
    }
    try {
        mapped_.emplace(block.dib, Lent { block, process_.pid() });
    } catch (const std::bad_alloc&) {
        // out already points into the block released here; readWatched ignores it on any code but
        // kImgLibNoError.
        imglib::releaseReplyBlock(block);
        return kImgLibOutOfMemory;
    }
    return kImgLibNoError;
}

// Only the helper that lent a memfd can take it back; one that has been
// replaced closed its memfds when it ended.
void HelperLibrary::returnLoan(std::uint32_t loan, pid_t lender)
{
    if (lender != process_.pid() || !process_.running())
        return;
    imglib::DecodeReturn message;
    message.loan = loan;
    // Counts the blocks still in mapped_, so the one being returned must have been erased before
    // this call, as dibFree does. With two blocks of one lender, the first return sends 0 and the
    // second 1.
    message.lastHeld = std::none_of(mapped_.begin(), mapped_.end(),
                           [lender](const auto& entry) { return entry.second.lender == lender; })
        ? 1
        : 0;
    // A helper that has gone is found out by the next request.
    imglib::sendMessage(process_.socket(), &message, sizeof message, -1);
}

PackedDib* HelperLibrary::reduceDIB(PackedDib* dib, unsigned colours, int option)
{
    if (!fromHelper(dib)) {
        PackedDib* reduced = ReduceDIB(dib, colours, option);
        return reduced != nullptr ? reduced : failWith(GetLastImgLibError());
    }
    const std::uint32_t entries = dib->header.biClrUsed;
    // A block with few enough colours comes back as the same pointer: 200 entries pass a limit of
    // 256 untouched. The caller then holds one block, not two. An entry count of 0 does not pass
    // and goes on to the reduction.
    if (entries >= 1 && entries <= colours)
        return dib;
    PackedDib* reduced = ReduceWellFormedDIB(dib, colours, option);
    return reduced != nullptr ? reduced : failWith(GetLastImgLibError());
}

platform::Palette* HelperLibrary::createDIBPalette(const PackedDib* dib)
{
    platform::Palette* palette = fromHelper(dib) ? CreateWellFormedDIBPalette(dib) : CreateDIBPalette(dib);
    if (palette == nullptr)
        lastError_ = GetLastImgLibError();
    return palette;
}

void HelperLibrary::dibFree(PackedDib* dib)
{
    const auto found = mapped_.find(dib);
    if (found == mapped_.end()) {
        DIBFree(dib);
        return;
    }
    Lent lent = found->second;
    mapped_.erase(found);
    const std::uint32_t loan = lent.block.loan;
    // The mapping is given up before the helper hears of it, since the helper may reuse the
    // memfd's pages for its next picture as soon as it has the message.
    imglib::releaseReplyBlock(lent.block);
    returnLoan(loan, lent.lender);
}

int HelperLibrary::lastError()
{
    // The code of the latest failure; a later success does not reset it, so it means something
    // just after a call that returned null.
    return lastError_;
}

void HelperLibrary::setScreenSize(int width, int height)
{
    // The size goes out with every request, so unlike the profile and colour management it needs
    // no new settings message.
    screen_ = Box { std::max(width, 0), std::max(height, 0) };
}

void HelperLibrary::setDisplayProfile(const std::vector<std::uint8_t>& icc)
{
    // A profile too large to hand over is no screen's: the screen counts as sRGB.
    displayProfile_ = icc.size() <= imglib::kMaxProfileBytes ? icc : std::vector<std::uint8_t> {};
    settingsSentTo_ = -1;
}

void HelperLibrary::setColourManagement(bool on)
{
    colourManagement_ = on;
    settingsSentTo_ = -1;
}

PackedDib* HelperLibrary::failWith(int code)
{
    lastError_ = code;
    return nullptr;
}
