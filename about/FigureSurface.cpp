/*
 * Paints a control from an off-screen canvas. The copy functions change only the canvas, and the
 * event filter draws it when the control is next painted, so a new frame shows only after a
 * repaint.
 */
#include "about/FigureSurface.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

FigureSurface::FigureSurface(QWidget& control, int width, int height)
    : QObject(&control)
    , control_(control)
    , canvas_(width, height, QImage::Format_RGB32)
{
    control_.installEventFilter(this);
}

QRgb FigureSurface::pixelAtOrigin() const
{
    // The grab renders the control through the event filter, so after a copy it would return the
    // figure's pixel instead of the background.
    return control_.grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0);
}

void FigureSurface::invalidate()
{
    control_.update();
}

void FigureSurface::copy(const QImage& frame)
{
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), frame);
    shown_ = true;
}

// A copy with a negative width: the destination starts at the right edge and
// runs leftwards.
void FigureSurface::copyMirrored(const QImage& frame)
{
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Maps x to width - x: on a canvas 22 wide, column 0 lands in column 21.
    painter.setTransform(QTransform(-1, 0, 0, 1, canvas_.width(), 0));
    painter.drawImage(QPoint(0, 0), frame);
    shown_ = true;
}

bool FigureSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &control_ || event->type() != QEvent::Paint)
        return false;
    if (shown_) {
        QPainter painter(&control_);
        painter.drawImage(QPoint(0, 0), canvas_);
    }
    return true;
}
