#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>

// The drawing of the About box's turning figure for one opening: the strip of
// frames, its mask and one frame image, made once; each frame is then
// composed with raster operations over a background colour.
//
// The strip's top-left pixel gives its transparent colour. The mask is white
// where a strip pixel has that colour and black where the figure is, so that
// AND with it blacks out the figure's shape and keeps the background around
// it, and OR with the strip (black behind the figure) then draws the figure
// into that shape.
class FigureFrames {
public:
    static constexpr int kFrameCount = 12;
    static constexpr int kFrameWidth = 22;
    static constexpr int kFrameHeight = 50;

    // Takes any image format. A null strip (the resource missing) draws only
    // the background.
    explicit FigureFrames(const QImage& strip);

    // Composes frame index (0 to kFrameCount - 1) into the frame image: the
    // fill rectangle filled with the background, then AND with the mask's
    // columns of that frame, then OR with the strip's. The reference stays
    // valid, and is overwritten by the next call, for the object's lifetime.
    const QImage& draw(int index, QRgb background, const QRect& fill);

    const QImage& strip() const { return strip_; }
    const QImage& mask() const { return mask_; }

private:
    static QImage maskOf(const QImage& strip);

    QImage strip_;
    QImage mask_;
    QImage frame_;
};

// Bitmap 130, the figure strip, from the program's resources (null if absent).
QImage loadFigureStrip();
