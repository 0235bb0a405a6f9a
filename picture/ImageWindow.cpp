#include "picture/ImageWindow.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>

namespace {

constexpr int kSmallestSide = 1; // a header side below this is fitted as this
constexpr int kByteEntries = 256;
constexpr QRgb kOpaque = 0xFF000000u;
constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

// The picture side scaled by available / tooLong: the quotient first, then
// the product, in double precision, truncated toward zero. The order matters:
// 596 x 596 on 480 rows gives 479, not 480.
int scaledSide(int available, int tooLong, int other)
{
    const double quotient = double(available) / double(tooLong);
    return static_cast<int>(quotient * double(other));
}

// The picture's size scaled down to the desktop's device pixels with its
// proportions kept; a side that fits is never enlarged.
platform::Size fittedSize(const BitmapInfoHeader& header, const platform::Size& desktop)
{
    const int available = desktop.width;
    const int availableHeight = desktop.height;
    const int pictureWidth = std::max(header.biWidth, kSmallestSide);
    const int pictureHeight = std::max(header.biHeight, kSmallestSide);
    platform::Size size { pictureWidth, pictureHeight };
    if (availableHeight < pictureHeight) {
        size.height = availableHeight;
        size.width = scaledSide(availableHeight, pictureHeight, pictureWidth);
    }
    if (size.width > available) {
        size.width = available;
        size.height = scaledSide(available, pictureWidth, pictureHeight);
    }
    return size;
}

} // namespace

ImageWindow::ImageWindow(QWidget* backdrop)
    : QWidget(backdrop)
{
    // The stretch covers every pixel; nothing is filled before it, and a paint
    // without a picture leaves what is on the screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void ImageWindow::setPicture(const PackedDib* picture, const platform::Palette* palette)
{
    picture_ = picture;
    palette_ = palette;
    view_ = picture_ ? wrapPicture() : QImage();
    // A paint without a picture must leave the last slide on the screen. On
    // Wayland it would not: a repaint that lands in a fresh buffer finds its
    // region cleared first. Such repaints come while no picture is held (the
    // compositor holds the buffer in use while the next slide is decoded), so
    // the window takes no repaints until it holds a picture again.
    setUpdatesEnabled(picture_ != nullptr);
}

void ImageWindow::fitToDesktop(const PackedDib* picture, const platform::Screen& desktop)
{
    if (!picture_)
        return;
    const platform::Size size = fittedSize(picture->header, desktop.pixels);
    // Centred over the desktop, in its device pixels; the backdrop covers
    // exactly the desktop, so this is also the place in the backdrop.
    devicePlace_ = QRect((desktop.pixels.width - size.width) / 2, (desktop.pixels.height - size.height) / 2,
        size.width, size.height);
    hide();
    // The window covers the whole backdrop, so that its origin is the
    // backdrop's in every unit: a window of the picture's own logical size
    // would stand at a fractional device pixel at ratios such as 1.25 or 1.5,
    // where the window system and the painter round differently.
    setGeometry(QRect(QPoint(0, 0), parentWidget() ? parentWidget()->size() : QSize()));
    update();
}

void ImageWindow::paintNow()
{
    repaint();
    // Qt posts the repaint of a child widget that becomes visible; this one
    // has already painted every pixel of it.
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
}

void ImageWindow::paintEvent(QPaintEvent*)
{
    if (!picture_ || view_.isNull())
        return;
    QPainter painter(this);
    // Drawn in device pixels: the painter's own scaling by the ratio is undone.
    const qreal ratio = devicePixelRatioF();
    const QTransform toDevice = QTransform::fromScale(1 / ratio, 1 / ratio);
    const QRect whole(QPoint(0, 0), (QSizeF(size()) * ratio).toSize());
    const QRect& target = devicePlace_;
    painter.setTransform(toDevice);
    for (const QRect& margin : QRegion(whole).subtracted(target))
        painter.fillRect(margin, Qt::black);
    drawUpright(painter, target, toDevice);
}

QImage ImageWindow::frame() const
{
    QImage image(devicePlace_.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    if (!picture_ || view_.isNull())
        return image;
    QPainter painter(&image);
    drawUpright(painter, image.rect(), QTransform());
    return image;
}

// Rows are stored bottom-up: the image is drawn upside down. No smooth
// transform, so scaling drops or repeats whole pixels.
void ImageWindow::drawUpright(QPainter& painter, const QRect& target, const QTransform& toDevice) const
{
    painter.setTransform(QTransform(1, 0, 0, -1, 0, target.top() + target.bottom() + 1) * toDevice);
    painter.drawImage(target, view_);
}

QImage ImageWindow::wrapPicture() const
{
    const BitmapInfoHeader& header = picture_->header;
    if (header.biWidth < kSmallestSide || header.biHeight < kSmallestSide
        || header.biWidth > kImgLibMaxDimension || header.biHeight > kImgLibMaxDimension)
        return {};
    // Qt takes a writable buffer so that giving the image its colour table
    // does not copy the rows; a painter only reads the image it draws.
    auto* rows = const_cast<uchar*>(dibPixels(picture_));
    const int width = header.biWidth;
    const int height = header.biHeight;
    const auto stride = qsizetype(dibRowStride(picture_));
    switch (header.biBitCount) {
    case 32:
        return QImage(rows, width, height, stride, QImage::Format_RGB32);
    case 8:
        return withColourTable(QImage(rows, width, height, stride, QImage::Format_Indexed8), kByteEntries);
    default:
        return {};
    }
}

QImage ImageWindow::withColourTable(QImage image, int entries) const
{
    QList<QRgb> table(entries, kOpaque);
    if (palette_) {
        const auto count = std::min<std::size_t>(palette_->entries.size(), std::size_t(entries));
        for (std::size_t i = 0; i < count; ++i)
            table[qsizetype(i)] = kOpaque | (palette_->entries[i] & kRgbMask);
    } else {
        const RgbQuad* colours = dibColourTable(picture_);
        const auto count = std::min<std::size_t>(picture_->header.biClrUsed, std::size_t(entries));
        for (std::size_t i = 0; i < count; ++i)
            table[qsizetype(i)] = qRgb(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue);
    }
    image.setColorTable(table);
    return image;
}
