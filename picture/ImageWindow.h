#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "imglib/ImgLib.h"
#include "platform/Display.h"
#include "platform/Palette.h"

// The window that paints the current slide: a child widget of the backdrop
// that covers all of it and paints the picture fitted to the desktop and
// centred on it, and black around it, as the backdrop is.
//
// The fit, the centring and the copy are in the screen's device pixels: one
// picture pixel is one device pixel at any device-pixel ratio. The window
// stands at the backdrop's origin, so the picture's device place needs no
// rounding between where the window stands and where it is drawn.
//
// The picture and palette are borrowed from the slide viewer, which clears
// them (setPicture with nulls) before it releases either, so a paint never
// touches a released picture. No paint converts or copies the whole picture:
// setPicture wraps the block's own rows in an image without copying them
// (32-bit blocks as RGB32, 8-bit as Indexed8 with the colour table: the only
// kinds the picture library makes), and each paint draws that image onto
// the picture's place, flipped because the rows are stored bottom-up: a 1:1
// copy for a picture read fitted to the screen, else a nearest-neighbour
// stretch. Blocks of any other bit count are painted as nothing.
//
// The colour table of an indexed picture is the palette when there is one
// (the palette is the picture's colour table given to the image), else the
// block's own colour table; indices beyond it paint black.
class ImageWindow : public QWidget {
public:
    explicit ImageWindow(QWidget* backdrop);

    // Stores the picture and palette (either may be null) without drawing.
    // While it holds no picture the window takes no repaints, so that the
    // slide painted last stays on the screen.
    void setPicture(const PackedDib* picture, const platform::Palette* palette);
    // Places the picture, scaled down with its proportions kept to fit the
    // desktop (the screen the backdrop covers) and never enlarged, centred on
    // it; sizes the window to the backdrop and leaves it hidden and due for a
    // repaint. Does nothing while the window holds no picture.
    void fitToDesktop(const PackedDib* picture, const platform::Screen& desktop);
    // Paints the window now and puts it on the screen before returning. The
    // repaint that showing the window scheduled for the event loop is dropped:
    // it would draw and upload the same picture a second time.
    void paintNow();

    const PackedDib* picture() const { return picture_; }
    const platform::Palette* palette() const { return palette_; }
    // Where the picture goes, in device pixels from the desktop's top-left
    // corner: the fitted size, centred.
    QRect devicePlace() const { return devicePlace_; }
    // The picture as the next paint puts it on the screen, upright, in its
    // device place's size; black while no picture is held. A copy of its
    // own, valid after the picture is released; null when that size cannot
    // be had.
    QImage frame() const;

protected:
    // Draws the held picture over the whole client area; draws nothing while
    // no picture is held.
    void paintEvent(QPaintEvent* event) override;

private:
    void drawUpright(QPainter& painter, const QRect& target, const QTransform& toDevice) const;
    QImage wrapPicture() const;
    QImage withColourTable(QImage image, int entries) const;

    const PackedDib* picture_ = nullptr;
    const platform::Palette* palette_ = nullptr;
    QImage view_; // the picture's rows as Qt sees them, bottom row first
    QRect devicePlace_;
};
