#include "imglib/QtPictureReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>

#include "imglib/PictureHeader.h"

namespace imglib {

namespace {

constexpr unsigned kTrueColourBits = 32;
constexpr unsigned kIndexedBits = 8;
constexpr unsigned kMaxTableColours = 256;
constexpr QRgb kOpaque = 0xFF000000u;
constexpr int kBytesPerMiB = 1 << 20;
// Qt's own ceiling on the images it allocates, set to the block of the
// largest picture the pixel budget allows.
qint64 decoderLimitBytes()
{
    return qint64(pixelBudget()) * 4;
}

const std::array<const char*, 9> kFormats
    = { "bmp", "pbm", "pgm", "ppm", "xpm", "tif", "tiff", "webp", "tga" };

constexpr char kJpegFormat[] = "jpeg";

bool isSupported(const QByteArray& format)
{
    for (const char* known : kFormats)
        if (format == known)
            return true;
    return false;
}

void setDecoderLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(decoderLimitBytes() / kBytesPerMiB)); });
}

// The format named by the path's suffix, when it is one of ours.
QByteArray formatHint(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
    const QByteArray suffix = dot != nullptr ? QByteArray(dot + 1).toLower() : QByteArray();
    return isSupported(suffix) ? suffix : QByteArray();
}

bool isTrueColour(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono
        || format == QImage::Format_MonoLSB;
}

// An opaque colour as it shows on the black backdrop.
QRgb overBlack(QRgb colour)
{
    return qPremultiply(colour) | kOpaque;
}

// Turns top-down rows written by Qt into the block's bottom-up order and makes
// every pixel opaque, in one pass.
void settleTrueColour(PackedDib* dib, bool straightAlpha)
{
    const std::size_t stride = dibRowStride(dib);
    const auto width = std::size_t(dib->header.biWidth);
    auto settle = [straightAlpha](QRgb pixel) { return straightAlpha ? overBlack(pixel) : pixel | kOpaque; };
    std::uint8_t* low = dibPixels(dib);
    std::uint8_t* high = low + stride * std::size_t(dib->header.biHeight - 1);
    for (; low <= high; low += stride, high -= stride) {
        auto* a = reinterpret_cast<QRgb*>(low);
        auto* b = reinterpret_cast<QRgb*>(high);
        for (std::size_t x = 0; x < width; ++x) {
            const QRgb top = settle(a[x]);
            a[x] = settle(b[x]);
            b[x] = top;
        }
    }
}

void writeTable(PackedDib* dib, const QList<QRgb>& colours)
{
    auto* table = reinterpret_cast<RgbQuad*>(reinterpret_cast<std::uint8_t*>(dib) + sizeof(BitmapInfoHeader));
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const QRgb colour = overBlack(colours[i]);
        table[i]
            = { std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qRed(colour)), 0 };
    }
}

// Index map that sends every index past the table to entry 0.
std::array<std::uint8_t, kMaxTableColours> indexMap(int colours)
{
    std::array<std::uint8_t, kMaxTableColours> map {};
    for (int i = 0; i < colours; ++i)
        map[std::size_t(i)] = std::uint8_t(i);
    return map;
}

// Copies Qt's top-down rows into a block of the same shape, bottom-up.
void copyRowsFlipped(const QImage& image, PackedDib* dib, std::size_t rowBytes)
{
    const std::size_t stride = dibRowStride(dib);
    std::uint8_t* row = dibPixels(dib) + stride * std::size_t(image.height() - 1);
    for (int y = 0; y < image.height(); ++y, row -= stride)
        std::memcpy(row, image.constScanLine(y), rowBytes);
}

int copyIndexed(const QImage& source, DibPtr& out)
{
    const QImage image = source.format() == QImage::Format_Indexed8
        ? source
        : source.convertToFormat(QImage::Format_Indexed8);
    const int colours = image.colorCount();
    if (image.isNull() || colours < 1 || colours > int(kMaxTableColours))
        return kImgLibUnsupported;
    DibPtr dib;
    if (const int error = makeDib({ image.width(), image.height(), kIndexedBits, unsigned(colours) }, dib))
        return error;
    writeTable(dib.get(), image.colorTable());
    copyRowsFlipped(image, dib.get(), std::size_t(image.width()));
    const auto map = indexMap(colours);
    std::uint8_t* pixel = dibPixels(dib.get());
    for (std::uint32_t i = 0; i < dib->header.biSizeImage; ++i)
        pixel[i] = map[pixel[i]];
    out = std::move(dib);
    return kImgLibNoError;
}

// Copies 32-bit or grey rows top-down into the block bottom-up, each pixel
// opaque.
void copyTrueColourRows(const QImage& image, PackedDib* dib)
{
    const bool straightAlpha = image.format() == QImage::Format_ARGB32;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const std::size_t stride = dibRowStride(dib);
    std::uint8_t* row = dibPixels(dib) + stride * std::size_t(image.height() - 1);
    for (int y = 0; y < image.height(); ++y, row -= stride) {
        auto* to = reinterpret_cast<QRgb*>(row);
        if (grey) {
            const std::uint8_t* from = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                to[x] = qRgb(from[x], from[x], from[x]);
            continue;
        }
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = straightAlpha ? overBlack(from[x]) : from[x] | kOpaque;
    }
}

int copyTrueColour(QImage image, DibPtr& out)
{
    // Grey pictures expand straight into the block; other formats go through
    // one conversion of Qt's first.
    if (!isTrueColour(image.format()) && image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return kImgLibOutOfMemory;
    DibPtr dib;
    if (const int error = makeDib({ image.width(), image.height(), kTrueColourBits, 0 }, dib))
        return error;
    copyTrueColourRows(image, dib.get());
    out = std::move(dib);
    return kImgLibNoError;
}

// The fallback for every picture Qt decodes into an image of its own.
int copyImage(QImage image, DibPtr& out)
{
    if (image.isNull())
        return kImgLibUnsupported;
    if (const int error = checkPictureSize(image.width(), image.height()); error != kImgLibNoError)
        return error;
    if (isIndexed(image.format()) && image.colorCount() > 0)
        return copyIndexed(image, out);
    return copyTrueColour(std::move(image), out);
}

bool wrapsBlock(const QImage& view, const PackedDib* dib, QSize size, QImage::Format format)
{
    return view.constBits() == dibPixels(dib) && view.size() == size && view.format() == format;
}

// Qt decodes straight into the block's rows when the picture's own format is
// 32-bit; only the row order and the alpha are settled afterwards.
int readTrueColourInPlace(QImageReader& reader, QSize size, QImage::Format format, DibPtr& out)
{
    DibPtr dib;
    if (const int error = makeDib({ size.width(), size.height(), kTrueColourBits, 0 }, dib))
        return error;
    QImage view(
        dibPixels(dib.get()), size.width(), size.height(), qsizetype(dibRowStride(dib.get())), format);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    if (!wrapsBlock(view, dib.get(), size, format)) {
        // Qt chose an image of its own: the block goes back to be the spare
        // that the copy's block reuses.
        dib.reset();
        return copyImage(std::move(view), out);
    }
    settleTrueColour(dib.get(), format == QImage::Format_ARGB32);
    out = std::move(dib);
    return kImgLibNoError;
}

// An 8-bit picture is decoded into a block with room for a full table; once
// the table's length is known the rows move down behind it.
int readIndexedInPlace(QImageReader& reader, QSize size, DibPtr& out)
{
    DibPtr dib;
    if (const int error = makeDib({ size.width(), size.height(), kIndexedBits, kMaxTableColours }, dib))
        return error;
    QImage view(dibPixels(dib.get()), size.width(), size.height(), qsizetype(dibRowStride(dib.get())),
        QImage::Format_Indexed8);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    const int colours = view.colorCount();
    if (!wrapsBlock(view, dib.get(), size, QImage::Format_Indexed8) || colours < 1
        || colours > int(kMaxTableColours)) {
        dib.reset();
        return copyImage(std::move(view), out);
    }
    const auto map = indexMap(colours);
    std::uint8_t* pixel = dibPixels(dib.get());
    for (std::uint32_t i = 0; i < dib->header.biSizeImage; ++i)
        pixel[i] = map[pixel[i]];
    flipRows(dib.get());
    writeTable(dib.get(), view.colorTable());
    shrinkColourTable(dib.get(), unsigned(colours));
    out = std::move(dib);
    return kImgLibNoError;
}

// Pixel formats other than 32-bit and indexed that still fit in the block's
// rows (grey levels, 16- and 24-bit colour, ...): Qt decodes into the rows in
// its own format, and each row is then widened in place.
bool fitsInBlockRows(QImage::Format format)
{
    return format != QImage::Format_Invalid && !isTrueColour(format) && !isIndexed(format)
        && QImage::toPixelFormat(format).bitsPerPixel() <= kTrueColourBits;
}

int readNarrowInPlace(QImageReader& reader, QSize size, QImage::Format format, DibPtr& out)
{
    DibPtr dib;
    if (const int error = makeDib({ size.width(), size.height(), kTrueColourBits, 0 }, dib))
        return error;
    const qsizetype stride = qsizetype(dibRowStride(dib.get()));
    QImage view(dibPixels(dib.get()), size.width(), size.height(), stride, format);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    if (!wrapsBlock(view, dib.get(), size, format)) {
        dib.reset();
        return copyImage(std::move(view), out);
    }
    // Each row, read in Qt's format from the start of its own bytes, becomes
    // opaque 32-bit pixels over the same bytes.
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = view.scanLine(y);
        const QImage wide = QImage(row, size.width(), 1, stride, format)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto* from = reinterpret_cast<const QRgb*>(wide.constBits());
        auto* to = reinterpret_cast<QRgb*>(row);
        for (int x = 0; x < size.width(); ++x)
            to[x] = from[x] | kOpaque;
    }
    flipRows(dib.get());
    out = std::move(dib);
    return kImgLibNoError;
}

// Pictures whose decoder works in a wider format than the block need that
// much memory of Qt's on the way in.
bool decoderFits(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * bits / 8 <= decoderLimitBytes();
}

// Checks what the header claims and reads the picture the cheapest way its
// pixel format allows.
int readPicture(QImageReader& reader, DibPtr& out)
{
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    const QImage::Format format = reader.imageFormat();
    const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
    if (claimed.isValid()) {
        if (const int error = checkPictureSize(claimed.width(), claimed.height()); error != kImgLibNoError)
            return error;
        if (!decoderFits(claimed, format))
            return kImgLibOutOfMemory;
        // A reader that cannot tell its pixel format before decoding is
        // offered the block as a 32-bit image all the same.
        if (upright && (isTrueColour(format) || format == QImage::Format_Invalid))
            return readTrueColourInPlace(
                reader, claimed, isTrueColour(format) ? format : QImage::Format_RGB32, out);
        if (upright && format == QImage::Format_Indexed8)
            return readIndexedInPlace(reader, claimed, out);
        if (upright && fitsInBlockRows(format))
            return readNarrowInPlace(reader, claimed, format, out);
    }
    // Qt 6.4 leaves the alpha of some pixels unwritten (16-bit PNGs with a
    // transparent colour): a cleared image of the reader's own format, which
    // it then decodes into, makes those pixels transparent instead of garbage.
    QImage image;
    if (claimed.isValid() && format != QImage::Format_Invalid) {
        image = QImage(claimed, format);
        image.fill(Qt::transparent);
    }
    if (!reader.read(&image))
        return kImgLibUnsupported;
    return copyImage(std::move(image), out);
}

// A picture file as Qt's readers read it: random access over the file,
// never past the size it had when it was opened.
class PictureFileDevice : public QIODevice {
public:
    explicit PictureFileDevice(const PictureFile& file)
        : file_(file)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(file_.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const std::size_t got
            = file_.readAt(std::size_t(pos()), reinterpret_cast<std::uint8_t*>(data), std::size_t(maxSize));
        return got == 0 && maxSize > 0 && pos() < size() ? -1 : qint64(got);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const PictureFile& file_;
};

// The first bytes a header check needs of any format Qt reads.
constexpr std::size_t kHeaderBytes = 64;

// The suffix is tried first, but only a reader that recognises the content
// may decode it (Qt's GIF reader, named explicitly, would take any bytes for
// a picture); otherwise the content alone decides.
int readFrom(QIODevice& device, const QByteArray& hint, bool jpeg, DibPtr& out)
{
    setDecoderLimit();
    std::optional<QImageReader> reader(std::in_place, &device, hint);
    if (!jpeg && !reader->canRead()) {
        device.seek(0);
        reader.emplace(&device);
    }
    const QByteArray format = reader->format();
    if (!reader->canRead() || (jpeg ? format != kJpegFormat : !isSupported(format)))
        return kImgLibUnsupported;
    return readPicture(*reader, out);
}

} // namespace

bool looksLikeQtStreamed(const PictureFile& file)
{
    std::uint8_t head[12];
    const std::size_t size = file.peek(head, sizeof head);
    auto startsWith = [&](const void* magic, std::size_t length, std::size_t at = 0) {
        return size >= at + length && std::memcmp(head + at, magic, length) == 0;
    };
    constexpr std::uint8_t kTiffLittleEndian[] = { 'I', 'I', '*', 0 };
    constexpr std::uint8_t kTiffBigEndian[] = { 'M', 'M', 0, '*' };
    const bool portableAnymap = size >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6';
    return startsWith("BM", 2) || portableAnymap || startsWith(kTiffLittleEndian, 4)
        || startsWith(kTiffBigEndian, 4) || (startsWith("RIFF", 4) && startsWith("WEBP", 4, 8));
}

int readWithQt(const PictureFile& file, const char* path, DibPtr& out)
{
    std::uint8_t head[kHeaderBytes];
    if (const int error = checkPictureHeader(head, file.peek(head, sizeof head)); error != kImgLibNoError)
        return error;
    PictureFileDevice device(file);
    return readFrom(device, formatHint(path), false, out);
}

int readWithQt(const std::uint8_t* data, std::size_t size, const char* path, DibPtr& out, bool jpeg)
{
    if (const int error = checkPictureHeader(data, size); error != kImgLibNoError)
        return error;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer, jpeg ? QByteArray(kJpegFormat) : formatHint(path), jpeg, out);
}

} // namespace imglib
