#include "imglib/SvgReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "imglib/SvgBudget.h"

namespace imglib {

namespace {

constexpr std::uint8_t kUtf8Mark[] = { 0xEF, 0xBB, 0xBF };
constexpr QRgb kBlack = 0xFF000000u;

// Width in the high half, height in the low half: one atomic value, so a
// reader never sees the width of one setting with the height of another.
std::atomic<std::uint64_t> screenSize { 0 };

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

Size knownScreen()
{
    const std::uint64_t packed = screenSize.load(std::memory_order_relaxed);
    return { std::int64_t(packed >> 32), std::int64_t(packed & 0xFFFFFFFFu) };
}

QByteArray wrap(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Moves to the root element's start; false when the document has none
// before its end or an error.
bool readToRoot(QXmlStreamReader& xml)
{
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return true;
    return false;
}

// An absolute length: a number, with or without a unit other than a
// percentage (which is relative to a viewport the drawing does not have).
bool isAbsoluteLength(QStringView value)
{
    const QStringView text = value.trimmed();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return (first.isDigit() || first == u'.' || first == u'+') && !text.endsWith(u'%');
}

bool hasIntrinsicSize(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!readToRoot(xml))
        return false;
    const QXmlStreamAttributes attributes = xml.attributes();
    return attributes.hasAttribute(QStringLiteral("width"))
        && attributes.hasAttribute(QStringLiteral("height"))
        && isAbsoluteLength(attributes.value(QStringLiteral("width")))
        && isAbsoluteLength(attributes.value(QStringLiteral("height")));
}

// Qt's renderer opens the file an <image> names (anything but a data: URI)
// with a blocking read: a FIFO would hang it, and the library reads only the
// file it is given. True for a document that names one, or that is not
// well-formed XML (the renderer refuses those anyway).
bool linksOtherFiles(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QStringLiteral("image"))
            continue;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            if (attribute.name() == QStringLiteral("href")
                && !attribute.value().trimmed().startsWith(QStringLiteral("data:"), Qt::CaseInsensitive))
                return true;
    }
    return xml.hasError();
}

// The largest size of `drawing`'s aspect ratio within `screen`.
Size fitted(QSizeF drawing, Size screen)
{
    const double scale
        = std::min(double(screen.width) / drawing.width(), double(screen.height) / drawing.height());
    return { std::max<std::int64_t>(1, std::llround(drawing.width() * scale)),
        std::max<std::int64_t>(1, std::llround(drawing.height() * scale)) };
}

Size drawingSize(QSizeF drawing, bool intrinsic)
{
    const Size screen = knownScreen();
    const bool screenKnown = screen.width > 0 && screen.height > 0;
    const bool tooLarge = drawing.width() > double(screen.width) || drawing.height() > double(screen.height);
    if (screenKnown && (!intrinsic || tooLarge))
        return fitted(drawing, screen);
    return { std::llround(drawing.width()), std::llround(drawing.height()) };
}

void draw(QSvgRenderer& renderer, std::uint8_t* into, int width, int height, std::size_t stride)
{
    QImage rows(into, width, height, qsizetype(stride), QImage::Format_RGB32);
    rows.fill(kBlack);
    QPainter painter(&rows);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Drawn upside down, the rows come out bottom-up as the block keeps them.
    painter.translate(0, height);
    painter.scale(1, -1);
    renderer.render(&painter, QRectF(0, 0, width, height));
}

bool isXmlBlank(std::uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

bool recognisesSvg(PictureSource& source)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (source.wholeFile(data, size) != kImgLibNoError)
        return false;
    std::size_t at = size >= sizeof kUtf8Mark && std::memcmp(data, kUtf8Mark, sizeof kUtf8Mark) == 0
        ? sizeof kUtf8Mark
        : 0;
    while (at < size && isXmlBlank(data[at]))
        ++at;
    if (at == size || data[at] != '<')
        return false;
    QXmlStreamReader xml(wrap(data, size));
    return readToRoot(xml) && xml.name() == QStringLiteral("svg");
}
void setScreenSize(std::int32_t width, std::int32_t height)
{
    const bool known = width > 0 && height > 0;
    screenSize.store(known ? std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height) : 0,
        std::memory_order_relaxed);
}

int readSvg(PictureSource& source, RowSink& sink)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return kImgLibUnsupported;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    const QByteArray bytes = wrap(data, size);
    if (linksOtherFiles(bytes))
        return kImgLibUnsupported;
    if (const int error = checkSvgElementBudget(bytes); error != kImgLibNoError)
        return error;
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return kImgLibUnsupported;
    // Without an intrinsic size the view box gives the aspect ratio.
    const bool intrinsic = hasIntrinsicSize(bytes);
    const QSizeF viewBox = renderer.viewBoxF().size();
    const QSizeF drawing = intrinsic || viewBox.isEmpty() ? QSizeF(renderer.defaultSize()) : viewBox;
    if (drawing.isEmpty())
        return kImgLibUnsupported;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    const Size target = drawingSize(drawing, intrinsic);
    if (const int error = sink.begin({ target.width, target.height, PixelLayout::bgrx });
        error != kImgLibNoError)
        return error;
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (const int error = sink.wholePicture(rows, stride, true); error != kImgLibNoError)
        return error;
    draw(renderer, rows, int(target.width), int(target.height), stride);
    sink.putWholePicture();
    return kImgLibNoError;
}

} // namespace imglib
