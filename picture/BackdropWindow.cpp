#include "picture/BackdropWindow.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include "platform/QtDisplay.h"

BackdropWindow::BackdropWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // Every pixel is painted black by paintEvent; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

BackdropWindow::~BackdropWindow()
{
    for (QWidget* attached : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        attached->setParent(nullptr);
}

void BackdropWindow::showCovering(const platform::Screen& screen)
{
    const platform::Rect& area = screen.geometry;
    // On the screen's own Qt screen, so that the window paints at its
    // device-pixel ratio from the first frame.
    if (QScreen* target
        = QGuiApplication::screenAt(QPoint(area.left + area.width() / 2, area.top + area.height() / 2)))
        setScreen(target);
    if (!platform::windowPositionsKnown()) {
        showFullScreen();
    } else {
        setGeometry(area.left, area.top, area.width(), area.height());
    }
    show();
    raise();
    activateWindow();
    // A sent paint must reach the window's backing store at once, although
    // the window system reports a newly shown window exposed only when the
    // event loop next runs, and no loop runs while a slide goes up. Marked
    // mapped now, the backdrop and its children paint into the backing store;
    // the expose that follows only puts it on the screen.
    if (!testAttribute(Qt::WA_Mapped))
        setAttribute(Qt::WA_Mapped);
}

void BackdropWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}
