/*
 * Turns the library's packed picture blocks into QImages and measures how far two images lie
 * apart, so tests can compare decoded pixels with a reference. Block pixels are read through
 * dibPixel, which hides row order and colour table from dibToImage, and both difference measures
 * share one walk over the channels. The rest finds corpus files in a steady order and keeps
 * scratch files in a folder that lives as long as its object.
 */
#include "DibTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace imglib_test {

// The code is fetched straight after the failed read, before another library call on this thread
// can replace it. A successful read leaves the last error as it was, so success is reported as
// kImgLibNoError here instead of being asked for.
imglib::DibPtr readDib(const std::filesystem::path& path, int* error)
{
    imglib::DibPtr dib(ReadFileIntoDIB(path.c_str()));
    if (error != nullptr)
        *error = dib ? kImgLibNoError : GetLastImgLibError();
    return dib;
}

QRgb dibPixel(const PackedDib* dib, int x, int y)
{
    // Rows are stored bottom-up: in a block 10 high, y = 0 is stored row 9. This needs a positive
    // biHeight.
    const std::uint8_t* row = dibPixels(dib) + dibRowStride(dib) * std::size_t(dib->header.biHeight - 1 - y);
    if (dib->header.biBitCount == 8) {
        const RgbQuad& entry = dibColourTable(dib)[row[x]];
        return qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
    // Any depth other than 8 is read as four bytes per pixel, in the order blue, green, red,
    // alpha.
    const std::uint8_t* pixel = row + 4 * std::size_t(x);
    return qRgba(pixel[2], pixel[1], pixel[0], pixel[3]);
}

QImage dibToImage(const PackedDib* dib)
{
    QImage image(dib->header.biWidth, dib->header.biHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, dibPixel(dib, x, y));
    return image;
}

namespace {
// Calls `combine` three times per pixel. Converting both to RGB32 lets the formats differ and
// leaves alpha out; the loop runs over the size of `a`, so `b` must match it.
template <typename Combine> void forEachChannel(const QImage& a, const QImage& b, Combine combine)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            combine(std::abs(qRed(p) - qRed(q)));
            combine(std::abs(qGreen(p) - qGreen(q)));
            combine(std::abs(qBlue(p) - qBlue(q)));
        }
}
} // namespace

int maxChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    forEachChannel(a, b, [&](int difference) { largest = std::max(largest, difference); });
    return largest;
}

double meanChannelDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    std::size_t count = 0;
    // The count goes up per channel, not per pixel: in a 2 x 2 image a single channel off by 6
    // gives 6 / 12 = 0.5.
    forEachChannel(a, b, [&](int difference) {
        sum += difference;
        ++count;
    });
    return count == 0 ? 0.0 : sum / double(count);
}

std::array<double, 3> channelMeans(const QImage& image)
{
    std::array<double, 3> sum {};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum[0] += qRed(pixel), sum[1] += qGreen(pixel), sum[2] += qBlue(pixel);
        }
    // The image needs at least one pixel, or this divides zero by zero. Widening the width first
    // keeps the product out of int arithmetic.
    for (double& channel : sum)
        channel /= double(image.width()) * image.height();
    return sum;
}

std::filesystem::path corpusDir()
{
    const std::filesystem::path dir(LUMARO_CORPUS_DIR);
    return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder, const std::string& suffix)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length check comes first because the subtraction is unsigned and would wrap for
        // names shorter than the suffix. An empty suffix matches every regular file; case matters.
        if (entry.is_regular_file() && name.size() >= suffix.size()
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order, so sorting keeps runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "imglib-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so `pattern` holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    std::filesystem::path file = path_ / name;
    // An earlier file of the same name is replaced. The stream closes on return, so the caller can
    // open the path at once.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

} // namespace imglib_test
