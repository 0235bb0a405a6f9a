// Files made to cost more than they prove: a size box smaller than what the
// codec is told to make, tiles that code far more than their grid shows,
// a drawing that multiplies its elements, a header of a few bytes claiming
// the whole pixel budget. Each is refused with its code, and the load takes
// little memory on the way.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "CodecFixtures.h"
#include "DibTestSupport.h"
#include "HeifBuilder.h"
#include "imglib/DibBlock.h"

namespace {

using namespace imglib_test;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// What a load may take beyond what the process held before it.
constexpr double kPeakGrowthBytes = 64.0 * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address sanitizer writes the shadow of every allocation, an eighth of
// its size, when it is made: the shadow of a block of the whole budget is
// its own cost, not the load's.
double peakAllowance()
{
    const double budgetBlock = double(imglib::pixelBudget()) * 4;
    return kPeakGrowthBytes + (kAddressSanitizer ? budgetBlock / 8 : 0);
}
// A square a little beyond the pixel budget: should a check be lost, the
// decode it lets through stays near a gigabyte.
constexpr std::uint32_t kJustTooLargeSide = 16500;

double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) * 1024;
    return 0;
}

// Reads `file` and gives the load's peak resident memory beyond the
// process's resident memory before it (Linux resets the peak on request).
double peakGrowthOfReading(const std::filesystem::path& file, int& error)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = statusBytes("VmRSS:");
    error = kImgLibNoError;
    const imglib::DibPtr dib = readDib(file, &error);
    EXPECT_FALSE(dib) << file;
    return statusBytes("VmHWM:") - before;
}

CodedStill smallStill()
{
    static const CodedStill still
        = codedStillOf(encodeHeif(quadrants(kWidth, kHeight), HeifCodec::hevc), HeifCodec::hevc);
    return still;
}

CodedStill stillCoding(std::uint32_t width, std::uint32_t height)
{
    CodedStill still = smallStill();
    still.config = withCodedSize(still.config, width, height);
    return still;
}

// A 69-byte PNG whose header claims the largest square within the budget.
Bytes pngClaimingTheBudget()
{
    const auto side = std::uint32_t(std::sqrt(double(imglib::pixelBudget())));
    return pngClaiming(side, side);
}

// <use> elements four deep, each referring ten times to the level below:
// a drawing of 10^9 circles in a few hundred bytes.
Bytes svgUseFanOut()
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                      R"(width="64" height="48"><defs><circle id="l0" r="1" fill="red"/>)";
    constexpr int kLevels = 9;
    for (int level = 1; level <= kLevels; ++level) {
        svg += "<g id=\"l" + std::to_string(level) + "\">";
        for (int copy = 0; copy < 10; ++copy)
            svg += "<use xlink:href=\"#l" + std::to_string(level - 1) + "\" x=\"" + std::to_string(copy)
                + "\"/>";
        svg += "</g>";
    }
    svg += "</defs><use xlink:href=\"#l" + std::to_string(kLevels) + "\"/></svg>";
    return Bytes(svg.begin(), svg.end());
}

struct Hostile {
    const char* name;
    std::function<Bytes()> make;
    int code;
};

const Hostile kHostileFiles[] = {
    { "HEIC whose size box is smaller than its stream codes",
        [] {
            return heicFile(stillCoding(kJustTooLargeSide, kJustTooLargeSide), { kWidth, kHeight });
        },
        kImgLibOutOfMemory },
    { "HEIC whose data sends a sequence parameter set larger than its configuration's",
        [] {
            const CodedStill still = withParameterSetsInData(
                smallStill(), withCodedSize(smallStill().config, kJustTooLargeSide, kJustTooLargeSide));
            return heicFile(still, { kWidth, kHeight });
        },
        kImgLibOutOfMemory },
    { "HEIC grid of 16 tiles each coding 8192 x 8192 on a 256 x 192 canvas",
        [] {
            return heicFile(stillCoding(8192, 8192), { kWidth, kHeight, 4, 4, 4 * kWidth, 4 * kHeight });
        },
        kImgLibOutOfMemory },
    // Each tile costs a decoder's set-up, whatever its size.
    { "HEIC grid of 64 x 64 small honest tiles",
        [] {
            return heicFile(smallStill(), { kWidth, kHeight, 64, 64, 64 * kWidth, 64 * kHeight });
        },
        kImgLibOutOfMemory },
    { "HEIF listing more items than are read", [] { return heifOfManyItems((1u << 17) + 1); },
        kImgLibOutOfMemory },
    { "HEIC grid of one tile coding beyond the budget",
        [] {
            return heicFile(stillCoding(kJustTooLargeSide, kJustTooLargeSide),
                { kWidth, kHeight, 1, 1, kWidth, kHeight });
        },
        kImgLibOutOfMemory },
    { "HEIC whose stream is wider than any picture",
        [] {
            return heicFile(stillCoding(70000, 16), { kWidth, kHeight });
        },
        kImgLibOutOfMemory },
    { "HEIC whose configuration holds no readable parameter set",
        [] {
            CodedStill still = smallStill();
            still.config.resize(23 + 3 + 2 + 4); // the first unit cut short
            return heicFile(still, { kWidth, kHeight });
        },
        kImgLibUnsupported },
    { "SVG of 10^9 circles through nested <use>", svgUseFanOut, kImgLibOutOfMemory },
    { "SVG whose <use> draws the group it stands in",
        [] {
            const std::string svg
                = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                  R"(width="64" height="48"><g id="loop"><circle r="4"/>)"
                  R"(<use xlink:href="#loop" x="8"/></g></svg>)";
            return Bytes(svg.begin(), svg.end());
        },
        kImgLibUnsupported },
    { "69-byte PNG claiming the whole pixel budget", pngClaimingTheBudget, kImgLibUnsupported },
    { "progressive JPEG of 316 scans over 4 megapixels",
        [] { return progressiveJpegOfManyScans(photoLike(4096, 1024)); }, kImgLibUnsupported },
};

TEST(HostileFiles, AreRefusedWithTheirCodeAndTakeLittleMemory)
{
    ScratchDir dir;
    for (const Hostile& hostile : kHostileFiles) {
        int error = 0;
        const double growth = peakGrowthOfReading(dir.write("hostile", hostile.make()), error);
        EXPECT_EQ(error, hostile.code) << hostile.name;
        EXPECT_LT(growth, peakAllowance()) << hostile.name;
    }
}

// The files above are put together by hand; the same hands with honest sizes
// make files that decode, so each refusal is the lie's.
TEST(HostileFiles, HonestFilesOfTheSameMakeDecode)
{
    ScratchDir dir;
    const struct {
        const char* name;
        HeicLayout layout;
    } honest[] = {
        { "single picture", { kWidth, kHeight } },
        { "grid of 2 x 2 tiles", { kWidth, kHeight, 2, 2, 2 * kWidth, 2 * kHeight } },
    };
    for (const auto& file : honest) {
        int error = 0;
        const imglib::DibPtr dib = readDib(dir.write("honest", heicFile(smallStill(), file.layout)), &error);
        ASSERT_TRUE(dib) << file.name << ": code " << error;
        EXPECT_EQ(dib->header.biWidth, file.layout.rows > 0 ? int(file.layout.canvasWidth) : kWidth)
            << file.name;
    }
    int inBandError = 0;
    EXPECT_TRUE(readDib(
        dir.write("in-band.heic",
            heicFile(withParameterSetsInData(smallStill(), smallStill().config), { kWidth, kHeight })),
        &inBandError))
        << "HEIC whose data repeats its own parameter sets: code " << inBandError;
    // An AV1 configuration may leave the sequence header to the item's data.
    CodedStill av1 = codedStillOf(encodeHeif(quadrants(kWidth, kHeight), HeifCodec::av1), HeifCodec::av1);
    av1.config.resize(4);
    int av1Error = 0;
    EXPECT_TRUE(readDib(dir.write("bare.avif", heicFile(av1, { kWidth, kHeight })), &av1Error))
        << "AVIF whose configuration holds no sequence header: code " << av1Error;
    // A drawing that repeats a shape through <use>, well within the budget.
    const std::string svg
        = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
          R"(width="64" height="48"><defs><rect id="r" width="4" height="4" fill="red"/></defs>)"
          R"(<use xlink:href="#r"/><use xlink:href="#r" x="8"/><use href="#r" x="16"/></svg>)";
    int error = 0;
    const imglib::DibPtr drawing = readDib(dir.write("uses.svg", Bytes(svg.begin(), svg.end())), &error);
    ASSERT_TRUE(drawing) << "code " << error;
    EXPECT_EQ(dibPixel(drawing.get(), 17, 1), 0xFFFF0000u) << "the third copy is drawn";
    EXPECT_TRUE(
        readDib(dir.write("recoded", heicFile(stillCoding(kWidth, kHeight), { kWidth, kHeight })), &error))
        << "a parameter set rewritten with its own size still decodes: code " << error;
    // As many scans over a picture small enough that their passes cost little.
    EXPECT_TRUE(readDib(dir.write("scans.jpg", progressiveJpegOfManyScans(photoLike(1024, 512))), &error))
        << "316 scans over half a megapixel: code " << error;
}

// libheif's own limit on a side is the library's, not libheif's smaller
// default: a panorama wider than 32768 pixels is a picture like any other.
TEST(HostileFiles, HeifPanoramaWiderThanLibheifsDefaultDecodes)
{
    ScratchDir dir;
    constexpr int kPanoramaWidth = 40000;
    int error = 0;
    const imglib::DibPtr dib
        = readDib(dir.write("panorama", encodeHeif(quadrants(kPanoramaWidth, 16), HeifCodec::av1)), &error);
    ASSERT_TRUE(dib) << "code " << error;
    EXPECT_EQ(dib->header.biWidth, kPanoramaWidth);
}

} // namespace
