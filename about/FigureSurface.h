#pragma once

#include <QtCore/QObject>
#include <QtGui/QImage>

class QWidget;

// Turns a dialog control into a drawing surface for the figure: the control
// shows what was last copied onto it, at its top-left corner, and never its
// own placeholder text; before the first copy it shows nothing but the
// dialog's background, as a transparent control does.
//
// The surface filters the control's paint events; it is a child of the
// control and dies with it.
class FigureSurface : public QObject {
    Q_OBJECT

public:
    // The image copied onto the surface is width x height pixels.
    FigureSurface(QWidget& control, int width, int height);

    QWidget& control() const { return control_; }

    // The colour of the control's pixel (0, 0) as it stands on the screen now.
    QRgb pixelAtOrigin() const;

    // Marks the control for repainting, its background erased first.
    void invalidate();
    // Copies a frame onto the surface at (0, 0), as it is or mirrored left to
    // right; it shows at the control's next paint.
    void copy(const QImage& frame);
    void copyMirrored(const QImage& frame);

    // What the surface shows (null before the first copy).
    const QImage& image() const { return shown_ ? canvas_ : empty_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& control_;
    QImage canvas_;
    QImage empty_;
    bool shown_ = false;
};
