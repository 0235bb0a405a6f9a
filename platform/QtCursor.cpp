/*
 * Turns a nested show/hide count into at most one entry on Qt's override-cursor stack.
 */
#include "platform/QtCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

QtCursor::~QtCursor()
{
    if (count_ < 0)
        QGuiApplication::restoreOverrideCursor();
}

int QtCursor::showCursor(bool show)
{
    const bool wasHidden = count_ < 0;
    count_ += show ? 1 : -1;
    const bool hidden = count_ < 0;
    // Going from -1 to -2 pushes nothing: the single restore at 0 pops just one override.
    if (hidden && !wasHidden)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else if (wasHidden && !hidden)
        QGuiApplication::restoreOverrideCursor();
    return count_;
}

} // namespace platform
