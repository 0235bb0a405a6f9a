#pragma once

#include <QtGui/QImage>

// Frames of the figure strip as the About box must show them, worked out
// pixel by pixel from the strip itself: the strip's colour where the figure
// is, the background colour wherever the strip has its transparent colour.
namespace about_test {

inline constexpr int kFrames = 12;
inline constexpr int kFrameWidth = 22;
inline constexpr int kFrameHeight = 50;

inline QImage expectedFrame(const QImage& anyStrip, int index, QRgb background)
{
    const QImage strip = anyStrip.convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = strip.pixel(0, 0);
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            const QRgb pixel = strip.pixel(kFrameWidth * index + x, y);
            frame.setPixel(x, y, pixel == transparent ? background : pixel);
        }
    }
    return frame;
}

// The number of the strip frame an image shows over a background, or -1.
inline int frameShown(const QImage& image, const QImage& strip, QRgb background)
{
    for (int index = 0; index < kFrames; ++index) {
        if (image.convertToFormat(QImage::Format_RGB32) == expectedFrame(strip, index, background))
            return index;
    }
    return -1;
}

} // namespace about_test
