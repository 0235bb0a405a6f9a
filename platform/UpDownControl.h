#pragma once

#include <QtWidgets/QWidget>

class QToolButton;

namespace platform {

// A two-arrow spin control that only reports: pressing an arrow moves the
// position one step towards that end of the range (staying put at the end)
// and notifies (the notified signal) with the thumb-position code and the new position, on every
// press and repeatedly while the arrow is held; releasing the mouse button
// notifies the end-of-scroll code. It never writes into any other control.
// The upper arrow moves towards the upper bound of the range.
class UpDownControl : public QWidget {
    Q_OBJECT

public:
    explicit UpDownControl(QWidget* parent);

    void setRange(int lower, int upper);
    void setPosition(int position);
    int position() const { return position_; }

    // Names the control and its arrows for a screen reader after what it
    // steps: "delay", "delay up", "delay down". An empty subject names nothing.
    void nameAfter(const QString& subject);

    QToolButton* upArrow() const { return up_; }
    QToolButton* downArrow() const { return down_; }

signals:
    // A press (code updown::kThumbPosition) or the release (updown::kEndScroll).
    void notified(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeArrow(Qt::ArrowType arrow, int towardsUpper);
    void step(int towardsUpper);
    void released(const QToolButton& arrow);

    QToolButton* up_;
    QToolButton* down_;
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
};

} // namespace platform
