/*
 * Tells from a file's content whether one of the library's decoders would take it. The PNG, GIF,
 * WebP and Qt-streamed tests run first, on the open file itself; the others share one block of up
 * to 4096 bytes peeked from its start. Qt is asked last, when no other test has matched.
 */
#include "imglib/PictureRecognition.h"

#include <cstdint>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImageReader>

#include "imglib/GifReader.h"
#include "imglib/HeifReader.h"
#include "imglib/ImgLib.h"
#include "imglib/JpegReader.h"
#include "imglib/JxlReader.h"
#include "imglib/PictureFile.h"
#include "imglib/PngReader.h"
#include "imglib/QtPictureReader.h"
#include "imglib/SvgReader.h"
#include "imglib/WebpReader.h"

namespace {

// Enough for every signature and for an SVG's root element behind a short
// XML preamble.
constexpr std::size_t kHeadBytes = 4096;

// The formats the library leaves to Qt's readers, by the content alone.
constexpr const char* kQtFormats[] = { "bmp", "pbm", "pgm", "ppm", "xpm", "tif", "tiff", "tga", "webp" };

// Qt may have plugins for more formats than the library leaves to it, so its answer counts only
// when it is in kQtFormats. An empty name, Qt's answer for unknown content, matches none of them.
bool qtReadsContent(const std::uint8_t* head, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(head), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    for (const char* known : kQtFormats)
        if (format == known)
            return true;
    return false;
}

} // namespace

bool ImgLibRecognises(const char* path)
{
    imglib::PictureFile file;
    if (!path || file.open(path) != kImgLibNoError)
        return false;
    if (imglib::looksLikePng(file) || imglib::looksLikeGif(file) || imglib::looksLikeWebp(file)
        || imglib::looksLikeQtStreamed(file))
        return true;
    std::uint8_t head[kHeadBytes];
    const std::size_t size = file.peek(head, sizeof head);
    return imglib::looksLikeJpeg(head, size) || imglib::looksLikeHeif(head, size) || imglib::looksLikeJxl(head, size)
        || imglib::looksLikeSvg(head, size) || qtReadsContent(head, size);
}
