// The library against the public test pictures: every valid picture decodes
// to the pixels a reference reader gives, every broken one is refused cleanly
// (under the sanitizers: without a crash or a read out of bounds).

#include <gtest/gtest.h>

#include <QImageReader>
#include <fstream>
#include <set>
#include <string>

#include "DibTestSupport.h"

namespace {

using namespace imglib_test;
namespace fs = std::filesystem;

// What Qt's own reader makes of a picture, each colour laid over black. It
// decodes into a cleared image, as the library does: Qt 6.4 leaves some
// pixels of 16-bit PNGs with a transparent colour unwritten otherwise.
QImage qtReference(const fs::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);
    QImage image(reader.size(), reader.imageFormat());
    image.fill(Qt::transparent);
    reader.read(&image);
    return image;
}

QRgb overBlack(QRgb colour)
{
    return qPremultiply(colour) | 0xFF000000u;
}

bool isWideOrTranslucent(const QImage& image)
{
    return image.hasAlphaChannel() || image.depth() > 32;
}

// Compares every pixel; exact for opaque 8-bit-channel pictures, within one
// step where Qt converts from 16-bit channels or premultiplies.
void expectSamePixels(const PackedDib* dib, const QImage& reference, const std::string& name)
{
    ASSERT_EQ(dib->header.biWidth, reference.width()) << name;
    ASSERT_EQ(dib->header.biHeight, reference.height()) << name;
    const int tolerance = isWideOrTranslucent(reference) ? 1 : 0;
    int worst = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb ours = dibPixel(dib, x, y), theirs = overBlack(reference.pixel(x, y));
            worst = std::max({ worst, std::abs(qRed(ours) - qRed(theirs)),
                std::abs(qGreen(ours) - qGreen(theirs)), std::abs(qBlue(ours) - qBlue(theirs)) });
        }
    EXPECT_LE(worst, tolerance) << name;
}

// The layout promises of every block: opaque 32-bit pixels, or an 8-bit
// block whose indices all fall inside its table.
void expectWellFormed(const PackedDib* dib, const std::string& name)
{
    const BitmapInfoHeader& header = dib->header;
    EXPECT_EQ(header.biSize, 40u) << name;
    EXPECT_EQ(header.biPlanes, 1u) << name;
    EXPECT_EQ(header.biSizeImage, dibRowStride(dib) * std::size_t(header.biHeight)) << name;
    if (header.biBitCount == 32) {
        EXPECT_EQ(header.biClrUsed, 0u) << name;
        for (int y = 0; y < header.biHeight; ++y)
            for (int x = 0; x < header.biWidth; ++x)
                ASSERT_EQ(qAlpha(dibPixel(dib, x, y)), 255) << name << " at " << x << "," << y;
        return;
    }
    ASSERT_EQ(header.biBitCount, 8u) << name;
    ASSERT_GE(header.biClrUsed, 1u) << name;
    ASSERT_LE(header.biClrUsed, 256u) << name;
    const std::uint8_t* rows = dibPixels(dib);
    for (int y = 0; y < header.biHeight; ++y)
        for (int x = 0; x < header.biWidth; ++x)
            ASSERT_LT(rows[dibRowStride(dib) * std::size_t(y) + std::size_t(x)], header.biClrUsed) << name;
}

bool isRefusal(int code)
{
    return code == kImgLibUnsupported || code == kImgLibOutOfMemory;
}

std::vector<fs::path> pngSuite(bool broken)
{
    std::vector<fs::path> chosen;
    for (const fs::path& file : filesIn(corpusDir() / "pngsuite", ".png"))
        if ((file.filename().string()[0] == 'x') == broken)
            chosen.push_back(file);
    return chosen;
}

// Qt 6.4 garbles the alpha of 16-bit RGB files with a transparent colour, so
// it is no reference for them; PngTest holds the rule on a file of its own.
const std::set<std::string> kQtMisreads = { "tbbn2c16.png", "tbgn2c16.png" };

// Every file decodes into a well-formed block with the pixels Qt's reader
// gives, which applies no profile and no gamma: compared as decoded.
void expectEachDecodesAsQtReadsIt(const std::vector<fs::path>& files)
{
    const ColourManagementOff asDecoded;
    for (const fs::path& file : files) {
        int error = 0;
        const imglib::DibPtr dib = readDib(file, &error);
        ASSERT_TRUE(dib) << file << " code " << error;
        expectWellFormed(dib.get(), file.filename());
        if (kQtMisreads.count(file.filename().string()) == 0)
            expectSamePixels(dib.get(), qtReference(file), file.filename());
    }
}

TEST(PngSuite, EveryValidFileMatchesQtsOwnReader)
{
    SKIP_WITHOUT_CORPUS();
    const auto files = pngSuite(false);
    EXPECT_EQ(files.size(), 161u);
    expectEachDecodesAsQtReadsIt(files);
}

TEST(PngSuite, PalettePicturesKeepTheirTable)
{
    SKIP_WITHOUT_CORPUS();
    int palettes = 0;
    for (const fs::path& file : pngSuite(false)) {
        const QImage reference = qtReference(file);
        if (reference.format() != QImage::Format_Indexed8)
            continue;
        ++palettes;
        const imglib::DibPtr dib = readDib(file);
        ASSERT_TRUE(dib) << file;
        EXPECT_EQ(dib->header.biBitCount, 8u) << file;
        EXPECT_EQ(dib->header.biClrUsed, unsigned(reference.colorCount())) << file;
    }
    EXPECT_GT(palettes, 10);
}

TEST(PngSuite, BrokenFilesAreRefusedAsUnsupported)
{
    SKIP_WITHOUT_CORPUS();
    const auto files = pngSuite(true);
    EXPECT_EQ(files.size(), 14u);
    for (const fs::path& file : files) {
        int error = 0;
        EXPECT_FALSE(readDib(file, &error)) << file;
        EXPECT_EQ(error, kImgLibUnsupported) << file;
    }
}

TEST(BmpSuite, GoodFilesDecodeAsQtReadsThem)
{
    SKIP_WITHOUT_CORPUS();
    const auto files = filesIn(corpusDir() / "bmpsuite" / "g", ".bmp");
    ASSERT_FALSE(files.empty());
    expectEachDecodesAsQtReadsIt(files);
}

// The suite's own reference pictures, for the files Qt draws as intended.
TEST(BmpSuite, GoodFilesMatchTheSuitesReferencePictures)
{
    SKIP_WITHOUT_CORPUS();
    int compared = 0;
    for (const fs::path& file : filesIn(corpusDir() / "bmpsuite" / "g", ".bmp")) {
        const fs::path reference = corpusDir() / "bmpsuite" / "html" / (file.stem().string() + ".png");
        const QImage expected(QString::fromStdString(reference.string()));
        const imglib::DibPtr dib = readDib(file);
        if (expected.isNull() || expected.hasAlphaChannel() || !dib)
            continue;
        ++compared;
        EXPECT_LE(maxChannelDifference(dibToImage(dib.get()), expected), 8) << file;
    }
    EXPECT_GE(compared, 10);
}

TEST(BmpSuite, QuestionableBadAndForeignFilesDecodeOrAreRefused)
{
    SKIP_WITHOUT_CORPUS();
    for (const char* folder : { "q", "b", "x" }) {
        for (const fs::path& file : filesIn(corpusDir() / "bmpsuite" / folder)) {
            int error = 0;
            const imglib::DibPtr dib = readDib(file, &error);
            if (dib)
                expectWellFormed(dib.get(), file.filename());
            else
                EXPECT_TRUE(isRefusal(error)) << file << " code " << error;
        }
    }
}

TEST(JpegCrashTest, CorruptFilesDecodeOrAreRefused)
{
    SKIP_WITHOUT_CORPUS();
    const auto files = filesIn(corpusDir() / "jpeg-crashtest", ".jpg");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        int error = 0;
        const imglib::DibPtr dib = readDib(file, &error);
        if (dib)
            expectWellFormed(dib.get(), file.filename());
        else
            EXPECT_TRUE(isRefusal(error)) << file << " code " << error;
    }
}

std::set<std::string> disabledReftests()
{
    std::set<std::string> disabled;
    std::ifstream list(corpusDir() / "jpeg-reftest" / "disabled.list");
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            disabled.insert(line);
    return disabled;
}

// Two decoders of the same file differ only by the rounding of their inverse
// DCTs and upsampling: a few steps at worst, a fraction of one on average.
constexpr int kIdctMaxDifference = 4;
constexpr double kIdctMeanDifference = 1.0;

TEST(JpegRefTest, DecodesAsTheReferencePictures)
{
    SKIP_WITHOUT_CORPUS();
    const fs::path folder = corpusDir() / "jpeg-reftest";
    const auto disabled = disabledReftests();
    int compared = 0;
    for (const fs::path& file : filesIn(folder, ".jpg")) {
        const std::string relative = fs::relative(file, folder).string();
        if (disabled.count(relative) != 0 || relative.rfind("lossless", 0) == 0)
            continue;
        fs::path reference = file;
        reference.replace_extension(".png");
        const QImage expected(QString::fromStdString(reference.string()));
        ASSERT_FALSE(expected.isNull()) << reference;
        int error = 0;
        const imglib::DibPtr dib = readDib(file, &error);
        ASSERT_TRUE(dib) << file << " code " << error;
        expectWellFormed(dib.get(), relative);
        const QImage ours = dibToImage(dib.get());
        ASSERT_EQ(ours.size(), expected.size()) << relative;
        EXPECT_LE(maxChannelDifference(ours, expected), kIdctMaxDifference) << relative;
        EXPECT_LE(meanChannelDifference(ours, expected), kIdctMeanDifference) << relative;
        ++compared;
    }
    EXPECT_GT(compared, 30);
}

TEST(JpegRefTest, LosslessJpegIsRefusedCleanly)
{
    SKIP_WITHOUT_CORPUS();
    for (const fs::path& file : filesIn(corpusDir() / "jpeg-reftest" / "lossless", ".jpg")) {
        int error = 0;
        const imglib::DibPtr dib = readDib(file, &error);
        EXPECT_TRUE(dib || error == kImgLibUnsupported) << file << " code " << error;
    }
}

TEST(JpegTestImages, EightBitFilesMatchTheirPpmAndOthersAnswerCleanly)
{
    SKIP_WITHOUT_CORPUS();
    const fs::path folder = corpusDir() / "jpeg-testimages";
    const QImage expected(QString::fromStdString((folder / "testorig.ppm").string()));
    for (const char* name : { "testorig.jpg", "testimgari.jpg" }) {
        const imglib::DibPtr dib = readDib(folder / name);
        ASSERT_TRUE(dib) << name;
        EXPECT_LE(meanChannelDifference(dibToImage(dib.get()), expected), kIdctMeanDifference) << name;
    }
    for (const fs::path& file : filesIn(folder, ".jpg")) {
        int error = 0;
        const imglib::DibPtr dib = readDib(file, &error);
        EXPECT_TRUE(dib || isRefusal(error)) << file << " code " << error;
    }
}

} // namespace
