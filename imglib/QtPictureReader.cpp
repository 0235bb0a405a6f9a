#include "imglib/QtPictureReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "imglib/PictureHeader.h"

namespace imglib {

namespace {

constexpr int kMaxTableColours = 256;
constexpr int kBytesPerMiB = 1 << 20;
constexpr int kTrueColourBits = 32;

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

// How the sink takes the rows of a true-colour or grey image.
PixelLayout layoutOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32:
        return PixelLayout::bgraStraightQt;
    case QImage::Format_ARGB32_Premultiplied:
        return PixelLayout::bgraPremultiplied;
    case QImage::Format_Grayscale8:
        return PixelLayout::grey;
    default:
        return PixelLayout::bgrx;
    }
}

// The colour table as the block keeps it: each colour over black.
std::vector<RgbQuad> blockTable(const QList<QRgb>& colours)
{
    std::vector<RgbQuad> table;
    table.reserve(std::size_t(colours.size()));
    for (const QRgb colour : colours) {
        const QRgb shown = qPremultiply(colour);
        table.push_back(
            { std::uint8_t(qBlue(shown)), std::uint8_t(qGreen(shown)), std::uint8_t(qRed(shown)), 0 });
    }
    return table;
}

// Sends every index past the table to entry 0.
void mapIndices(std::uint8_t* row, std::size_t count, int colours)
{
    for (std::size_t i = 0; i < count; ++i)
        if (row[i] >= colours)
            row[i] = 0;
}

// The ICC profile Qt's reader found in the file (TIFF's, say), if any.
ColourDescription qtColours(const QImage& image)
{
    const QByteArray icc = image.colorSpace().iccProfile();
    return describeIcc(std::vector<std::uint8_t>(icc.begin(), icc.end()));
}

int copyIndexed(const QImage& source, RowSink& sink)
{
    QImage image = source.format() == QImage::Format_Indexed8
        ? source
        : source.convertToFormat(QImage::Format_Indexed8);
    const int colours = image.colorCount();
    if (image.isNull() || colours < 1 || colours > kMaxTableColours)
        return kImgLibUnsupported;
    PictureShape shape(image.width(), image.height(), PixelLayout::index8);
    shape.colourTable = blockTable(image.colorTable());
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    sink.describeColours(qtColours(source));
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        mapIndices(row, std::size_t(image.width()), colours);
        sink.putRow(y, row);
    }
    return kImgLibNoError;
}

int copyTrueColour(QImage image, RowSink& sink)
{
    // Grey pictures expand in the sink; other formats go through one
    // conversion of Qt's first.
    if (!isTrueColour(image.format()) && image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return kImgLibOutOfMemory;
    if (const int error = sink.begin({ image.width(), image.height(), layoutOf(image.format()) });
        error != kImgLibNoError)
        return error;
    sink.describeColours(qtColours(image));
    for (int y = 0; y < image.height(); ++y)
        sink.putRow(y, image.scanLine(y));
    return kImgLibNoError;
}

// The fallback for every picture Qt decodes into an image of its own.
int copyImage(QImage image, RowSink& sink)
{
    if (image.isNull())
        return kImgLibUnsupported;
    if (const int error = checkPictureSize(image.width(), image.height()); error != kImgLibNoError)
        return error;
    if (isIndexed(image.format()) && image.colorCount() > 0)
        return copyIndexed(image, sink);
    return copyTrueColour(std::move(image), sink);
}

bool wraps(const QImage& view, const std::uint8_t* rows, QSize size, QImage::Format format)
{
    return view.constBits() == rows && view.size() == size && view.format() == format;
}

// Qt decodes straight into the sink's rows when the picture's own format is
// 32-bit.
int readTrueColourInPlace(QImageReader& reader, QSize size, QImage::Format format, RowSink& sink)
{
    if (const int error = sink.begin({ size.width(), size.height(), layoutOf(format) });
        error != kImgLibNoError)
        return error;
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (const int error = sink.wholePicture(rows, stride); error != kImgLibNoError)
        return error;
    QImage view(rows, size.width(), size.height(), qsizetype(stride), format);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    if (!wraps(view, rows, size, format)) {
        // Qt chose an image of its own: the block goes back to be the spare
        // that the copy's block reuses.
        sink.abandon();
        return copyImage(std::move(view), sink);
    }
    sink.describeColours(qtColours(view));
    sink.putWholePicture();
    return kImgLibNoError;
}

// An 8-bit picture is decoded into a block with room for a full table; once
// the table's length is known the rows move down behind it.
int readIndexedInPlace(QImageReader& reader, QSize size, RowSink& sink)
{
    PictureShape shape(size.width(), size.height(), PixelLayout::index8);
    shape.colourTable.assign(kMaxTableColours, RgbQuad {});
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (const int error = sink.wholePicture(rows, stride); error != kImgLibNoError)
        return error;
    QImage view(rows, size.width(), size.height(), qsizetype(stride), QImage::Format_Indexed8);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    const int colours = view.colorCount();
    if (!wraps(view, rows, size, QImage::Format_Indexed8) || colours < 1 || colours > kMaxTableColours) {
        sink.abandon();
        return copyImage(std::move(view), sink);
    }
    for (int y = 0; y < size.height(); ++y)
        mapIndices(rows + stride * std::size_t(y), std::size_t(size.width()), colours);
    sink.describeColours(qtColours(view));
    sink.setColourTable(blockTable(view.colorTable()));
    sink.putWholePicture();
    return kImgLibNoError;
}

// Pixel formats other than 32-bit and indexed that still fit in 32-bit rows
// (grey levels, 16- and 24-bit colour, ...): Qt decodes into the rows in its
// own format, and each row is then widened in place.
bool fitsInBlockRows(QImage::Format format)
{
    return format != QImage::Format_Invalid && !isTrueColour(format) && !isIndexed(format)
        && QImage::toPixelFormat(format).bitsPerPixel() <= kTrueColourBits;
}

int readNarrowInPlace(QImageReader& reader, QSize size, QImage::Format format, RowSink& sink)
{
    if (const int error = sink.begin({ size.width(), size.height(), PixelLayout::bgraPremultiplied });
        error != kImgLibNoError)
        return error;
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (const int error = sink.wholePicture(rows, stride); error != kImgLibNoError)
        return error;
    QImage view(rows, size.width(), size.height(), qsizetype(stride), format);
    if (!reader.read(&view))
        return kImgLibUnsupported;
    if (!wraps(view, rows, size, format)) {
        sink.abandon();
        return copyImage(std::move(view), sink);
    }
    // Each row, read in Qt's format from the start of its own bytes, becomes
    // premultiplied 32-bit pixels over the same bytes.
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = view.scanLine(y);
        const QImage wide = QImage(row, size.width(), 1, qsizetype(stride), format)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::memcpy(row, wide.constBits(), std::size_t(size.width()) * 4);
    }
    sink.describeColours(qtColours(view));
    sink.putWholePicture();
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
int readPicture(QImageReader& reader, RowSink& sink)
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
        // offered the rows as a 32-bit image all the same.
        if (upright && (isTrueColour(format) || format == QImage::Format_Invalid))
            return readTrueColourInPlace(
                reader, claimed, isTrueColour(format) ? format : QImage::Format_RGB32, sink);
        if (upright && format == QImage::Format_Indexed8)
            return readIndexedInPlace(reader, claimed, sink);
        if (upright && fitsInBlockRows(format))
            return readNarrowInPlace(reader, claimed, format, sink);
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
    return copyImage(std::move(image), sink);
}

// A picture file as Qt's readers read it: random access over the file,
// never past the size it had when it was opened. Some readers ask for a few
// bytes at a time (the run-length BMP reader, for one), so small reads are
// served from a window of the file read ahead, not each by a system call.
class PictureFileDevice : public QIODevice {
public:
    explicit PictureFileDevice(const PictureFile& file)
        : file_(file)
        , window_(kWindowBytes)
    {
        // Unbuffered: the window is the buffer, and pos() stays the position
        // the next readData reads from.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(file_.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const std::size_t got
            = readAt(std::size_t(pos()), reinterpret_cast<std::uint8_t*>(data), std::size_t(maxSize));
        return got == 0 && maxSize > 0 && pos() < size() ? -1 : qint64(got);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr std::size_t kWindowBytes = std::size_t { 64 } * 1024;

    std::size_t readAt(std::size_t at, std::uint8_t* into, std::size_t bytes)
    {
        if (bytes >= kWindowBytes)
            return file_.readAt(at, into, bytes);
        if (at < windowStart_ || at + bytes > windowStart_ + windowBytes_) {
            windowStart_ = at;
            windowBytes_ = file_.readAt(at, window_.data(), window_.size());
        }
        const std::size_t got = std::min(bytes, windowStart_ + windowBytes_ - at);
        std::memcpy(into, window_.data() + (at - windowStart_), got);
        return got;
    }

    const PictureFile& file_;
    std::vector<std::uint8_t> window_;
    std::size_t windowStart_ = 0; // file offset of window_[0]
    std::size_t windowBytes_ = 0; // bytes of the window read from the file
};

// Which formats a read may end in.
enum class Accept { ours, jpegOnly };

// The suffix is tried first, but only a reader that recognises the content
// may decode it (Qt's GIF reader, named explicitly, would take any bytes for
// a picture); otherwise the content alone decides.
int readFrom(QIODevice& device, const QByteArray& hint, Accept accept, RowSink& sink)
{
    setDecoderLimit();
    const bool jpeg = accept == Accept::jpegOnly;
    std::optional<QImageReader> reader(std::in_place, &device, hint);
    if (!jpeg && !reader->canRead()) {
        device.seek(0);
        reader.emplace(&device);
    }
    const QByteArray format = reader->format();
    if (!reader->canRead() || (jpeg ? format != kJpegFormat : !isSupported(format)))
        return kImgLibUnsupported;
    return readPicture(*reader, sink);
}

// The whole file, as a device for Qt's readers.
int readWhole(PictureSource& source, const QByteArray& hint, Accept accept, RowSink& sink)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    if (const int error = checkPictureHeader(data, size); error != kImgLibNoError)
        return error;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readFrom(buffer, hint, accept, sink);
}

} // namespace

bool recognisesQtStreamed(PictureSource& source)
{
    constexpr std::uint8_t kTiffLittleEndian[] = { 'I', 'I', '*', 0 };
    constexpr std::uint8_t kTiffBigEndian[] = { 'M', 'M', 0, '*' };
    const std::uint8_t* head = source.head();
    const bool portableAnymap = source.headSize() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6';
    return source.holdsAt(0, "BM", 2) || portableAnymap || source.holdsAt(0, kTiffLittleEndian, 4)
        || source.holdsAt(0, kTiffBigEndian, 4)
        || (source.holdsAt(0, "RIFF", 4) && source.holdsAt(8, "WEBP", 4));
}

int readQtStreamed(PictureSource& source, RowSink& sink)
{
    if (const int error = checkPictureHeader(source.head(), source.headSize()); error != kImgLibNoError)
        return error;
    PictureFileDevice device(source.file());
    return readFrom(device, formatHint(source.path()), Accept::ours, sink);
}

int readJpegWithQt(PictureSource& source, RowSink& sink)
{
    return readWhole(source, QByteArray(kJpegFormat), Accept::jpegOnly, sink);
}

bool recognisesAnyFile(PictureSource&)
{
    return true;
}

int readWithQt(PictureSource& source, RowSink& sink)
{
    return readWhole(source, formatHint(source.path()), Accept::ours, sink);
}

bool qtRecognises(PictureSource& source)
{
    PictureFileDevice device(source.file());
    QImageReader reader(&device);
    return reader.canRead() && isSupported(reader.format());
}

} // namespace imglib
