/*
 * Turns presses on two auto-repeating tool buttons into position changes and notified signals.
 * Both arrows lead to step(), which moves the position through setPosition(), so that it stays
 * within the range, and then reports it; released() reports the end of the scroll. Calls to
 * setRange() and setPosition() from outside emit nothing.
 */
#include "platform/UpDownControl.h"

#include <algorithm>

#include <QtWidgets/QToolButton>

#include "platform/DialogBuilder.h"

namespace platform {

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent)
    , up_(makeArrow(Qt::UpArrow, 1))
    , down_(makeArrow(Qt::DownArrow, -1))
{
    setFocusPolicy(Qt::NoFocus);
}

QToolButton* UpDownControl::makeArrow(Qt::ArrowType arrow, int towardsUpper)
{
    auto* button = new QToolButton(this);
    button->setObjectName(arrow == Qt::UpArrow ? "up" : "down");
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    // pressed() comes with the press and again with every repeat while held;
    // released() likewise, except that the last one finds the arrow up.
    connect(button, &QToolButton::pressed, this, [this, towardsUpper] { step(towardsUpper); });
    connect(button, &QToolButton::released, this, [this, button] { released(*button); });
    return button;
}

void UpDownControl::nameAfter(const QString& subject)
{
    if (subject.isEmpty())
        return;
    setAccessibleName(subject);
    up_->setAccessibleName(subject + " up");
    down_->setAccessibleName(subject + " down");
}

void UpDownControl::setRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    setPosition(position_);
}

void UpDownControl::setPosition(int position)
{
    // The bounds may come in either order, but std::clamp needs the smaller one first.
    position_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
}

void UpDownControl::step(int towardsUpper)
{
    // After setRange(10, 0) the upper arrow steps by -1, so position 4 becomes 3, nearer the upper
    // bound 0.
    const int direction = upper_ >= lower_ ? towardsUpper : -towardsUpper;
    setPosition(position_ + direction);
    emit notified(updown::kThumbPosition, position_);
}

void UpDownControl::released(const QToolButton& arrow)
{
    if (!arrow.isDown())
        emit notified(updown::kEndScroll, position_);
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: a height of 25 gives 12 and 13.
    const int upperHalf = height() / 2;
    up_->setGeometry(0, 0, width(), upperHalf);
    down_->setGeometry(0, upperHalf, width(), height() - upperHalf);
}

} // namespace platform
