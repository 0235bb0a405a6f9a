#include "picture/FadeWindow.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>

namespace {

// The logical rectangle that covers the device rectangle place on a screen
// of that ratio.
QRect logicalCover(const QRect& place, double ratio)
{
    const int left = int(std::floor(place.left() / ratio));
    const int top = int(std::floor(place.top() / ratio));
    const int right = int(std::ceil((place.left() + place.width()) / ratio));
    const int bottom = int(std::ceil((place.top() + place.height()) / ratio));
    return { left, top, right - left, bottom - top };
}

} // namespace

FadeWindow::FadeWindow(QWidget* backdrop)
    : QWidget(backdrop)
{
    // paintEvent covers every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void FadeWindow::begin(QImage incoming, const QRect& place, const platform::Screen& screen)
{
    const QSize pixels(screen.pixels.width, screen.pixels.height);
    const double ratio = screen.pixelRatio > 0 ? screen.pixelRatio : 1.0;
    if (pixels != screenPixels_ || ratio != ratio_)
        outgoing_ = {};
    screenPixels_ = pixels;
    ratio_ = ratio;
    incoming_ = { std::move(incoming), place };
    share_ = 0;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    repaintArea();
}

void FadeWindow::paintFrame(double share)
{
    share_ = std::clamp(share, 0.0, 1.0);
    repaintArea();
}

void FadeWindow::finish()
{
    hide();
    outgoing_ = std::move(incoming_);
    incoming_ = {};
}

void FadeWindow::forget()
{
    hide();
    outgoing_ = {};
    incoming_ = {};
}

// Only what the two slides cover changes from frame to frame; the rest of
// the window is the backdrop's black, painted once when the window shows.
void FadeWindow::repaintArea()
{
    repaint(logicalCover(deviceArea(), ratio_));
}

void FadeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn in device pixels: the painter's own scaling by the ratio is undone.
    painter.setTransform(QTransform::fromScale(1 / ratio_, 1 / ratio_));
    const QRect whole(QPoint(0, 0), screenPixels_);
    for (const QRect& bare : QRegion(whole).subtracted(outgoing_.place))
        painter.fillRect(bare, Qt::black);
    if (!outgoing_.image.isNull())
        painter.drawImage(outgoing_.place.topLeft(), outgoing_.image);
    painter.setOpacity(share_);
    // The new slide comes in with its black: where only the old slide lies,
    // it fades towards black.
    for (const QRect& bare : QRegion(deviceArea()).subtracted(incoming_.place))
        painter.fillRect(bare, Qt::black);
    if (!incoming_.image.isNull())
        painter.drawImage(incoming_.place.topLeft(), incoming_.image);
}
