#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "imglib/DecodeProtocol.h"
#include "picture/DecoderProcess.h"
#include "picture/ImageLibrary.h"

// The picture library with its decoding done in the lumaro-decoder helper
// (a sandbox of its own: no network, no new processes, no files but the one
// it is handed, an address-space limit). The picture file is opened here and
// only its descriptor crosses; the helper decodes into a memfd that is mapped
// here as it is, so a picture costs no copy of its block, and hands the memfd
// back once its block is released, so that the next picture reuses its pages.
//
// A helper that crashes, runs out of memory or runs past its time is killed
// and the picture fails with the library's code (kImgLibUnsupported, or
// kImgLibOutOfMemory when the kernel killed it for its memory); the next
// picture starts a fresh helper. Blocks from the helper are released with
// this library's dibFree (reduceDIB and createDIBPalette take them too);
// blocks it makes itself (a reduction) are the in-process library's.
//
// Not thread-safe: one caller, the slide viewer. The library must outlive the
// blocks it hands out.
class HelperLibrary : public ImageLibrary {
public:
    // The longest a decode may take before it is given up as unsupported,
    // when no watch judges it.
    static constexpr std::chrono::milliseconds kDefaultTimeBudget { 20000 };

    // helperExecutable: the helper's absolute path (decoderBesideProgram());
    // empty makes every read fail as unsupported.
    explicit HelperLibrary(std::string helperExecutable);
    ~HelperLibrary() override;
    HelperLibrary(const HelperLibrary&) = delete;
    HelperLibrary& operator=(const HelperLibrary&) = delete;

    PackedDib* readFileIntoDIB(const char* path) override;
    PackedDib* readFittedDIB(const char* path, int width, int height) override;
    PackedDib* readWatched(const char* path, int width, int height, DecodeWatch* watch) override;
    PackedDib* reduceDIB(PackedDib* dib, unsigned colours, int option) override;
    platform::Palette* createDIBPalette(const PackedDib* dib) override;
    void dibFree(PackedDib* dib) override;
    int lastError() override;
    void setScreenSize(int width, int height) override;
    // Handed to the helper before its next picture (and to every fresh one).
    void setDisplayProfile(const std::vector<std::uint8_t>& icc) override;
    void setColourManagement(bool on) override;

    void setTimeBudget(std::chrono::milliseconds budget) { timeBudget_ = budget; }
    // The helper, for tests that end it from outside.
    const DecoderProcess& process() const { return process_; }

private:
    enum class Wait { Ready, Stopped, OverTime };

    struct Box {
        int width = 0;
        int height = 0;
    };

    // A block mapped from a helper's memfd, and the helper that lent it.
    struct Lent {
        imglib::ReplyBlock block;
        pid_t lender = -1;
    };

    int decode(int pictureFd, const char* path, Box box, DecodeWatch* watch, PackedDib*& out);
    bool sendRequest(int pictureFd, const char* path, Box box);
    bool sendSettings();
    Wait waitForReply(DecodeWatch* watch);
    Wait waitAlone();
    int receiveReply(PackedDib*& out);
    void returnLoan(std::uint32_t loan, pid_t lender);
    bool fromHelper(const PackedDib* dib) const { return mapped_.count(dib) != 0; }
    PackedDib* failWith(int code);

    DecoderProcess process_;
    std::map<const PackedDib*, Lent> mapped_; // the blocks the helpers lent
    std::chrono::milliseconds timeBudget_ = kDefaultTimeBudget;
    std::vector<std::uint8_t> displayProfile_; // empty: sRGB
    bool colourManagement_ = true;
    pid_t settingsSentTo_ = -1; // the helper that has the settings above
    Box screen_; // drawings are fitted to it
    int lastError_ = kImgLibNoError;
};
