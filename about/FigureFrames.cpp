/*
 * Composes the frames of a turning figure by masking. The constructor brings the strip to 32-bit
 * pixels and derives its mask once; draw() then combines background, mask and strip in one reused
 * image. The strip member must stay declared before the mask, which is computed from it during
 * initialisation.
 */
#include "about/FigureFrames.h"

#include <QtGui/QPainter>

namespace {

const char* const kStripResource = ":/res/figure130.bmp";
constexpr QRgb kMaskBackground = 0xFFFFFFFF; // keeps the destination under AND
constexpr QRgb kMaskFigure = 0xFF000000; // clears it

QImage blankStrip()
{
    QImage strip(FigureFrames::kFrameCount * FigureFrames::kFrameWidth, FigureFrames::kFrameHeight,
        QImage::Format_RGB32);
    // With one colour throughout, every pixel matches the top-left one: the mask is all white and
    // the OR adds nothing.
    strip.fill(Qt::black);
    return strip;
}

} // namespace

FigureFrames::FigureFrames(const QImage& strip)
    : strip_(strip.isNull() ? blankStrip() : strip.convertToFormat(QImage::Format_RGB32))
    , mask_(maskOf(strip_))
    , frame_(kFrameWidth, kFrameHeight, QImage::Format_RGB32)
{ }

QImage FigureFrames::maskOf(const QImage& strip)
{
    QImage mask(strip.size(), QImage::Format_RGB32);
    const QRgb transparent = strip.pixel(0, 0);
    for (int y = 0; y < strip.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            to[x] = from[x] == transparent ? kMaskBackground : kMaskFigure;
    }
    return mask;
}

const QImage& FigureFrames::draw(int index, QRgb background, const QRect& fill)
{
    // Frames lie side by side: frame 3 takes columns 66 to 87.
    const QRect columns(kFrameWidth * index, 0, kFrameWidth, kFrameHeight);
    QPainter painter(&frame_);
    // The fill must cover the whole frame, since pixels outside it would still hold the previous
    // call's result.
    painter.fillRect(fill, QColor::fromRgb(background));
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(QPoint(0, 0), mask_, columns);
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(QPoint(0, 0), strip_, columns);
    return frame_;
}

QImage loadFigureStrip()
{
    return QImage(QString::fromLatin1(kStripResource));
}
