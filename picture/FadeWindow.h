#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "platform/Display.h"

// The crossfade from the slide on the screen to the next: a child widget of
// the backdrop, covering it, that paints the old slide with the new one over
// it at a share of its strength. Each slide stands on black, so a pixel of
// a frame is old × (1 − share) + new × share, where either may be the
// backdrop's black.
//
// The window keeps its own copies of the two slides as they are on the
// screen (upright, device pixels, each with its place on the screen); the
// new one becomes the old one of the next fade. Nothing is copied in a
// frame: a paint draws the old slide and blends the new one over it, and
// only the part of the screen that either covers is repainted.
//
// Created hidden. The backdrop must outlive it.
class FadeWindow : public QWidget {
public:
    explicit FadeWindow(QWidget* backdrop);

    // Starts a fade to incoming (at place, device pixels from the screen's
    // top-left corner) from the slide the last fade brought in, or from the
    // bare backdrop when there was none or the screen's size or ratio has
    // changed since. Covers the backdrop, stands above its other children and
    // paints share 0 before returning.
    void begin(QImage incoming, const QRect& place, const platform::Screen& screen);
    // Paints the frame at share (clamped to 0 to 1) before returning.
    void paintFrame(double share);
    // The new slide is on the screen by other means: hides the window and
    // keeps that slide as the next fade's old one.
    void finish();
    // Hides the window and forgets both slides: the next fade comes from
    // the bare backdrop.
    void forget();

    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Slide {
        QImage image;
        QRect place; // device pixels on the screen
    };

    QRect deviceArea() const { return outgoing_.place | incoming_.place; }
    void repaintArea();

    Slide outgoing_;
    Slide incoming_;
    QSize screenPixels_; // the screen both slides were placed on
    double ratio_ = 1.0;
    double share_ = 0;
};
