#include "picture/BackdropWindow.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include "platform/NativeBackground.h"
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
    if (!isVisible() || screen.geometry != covered_)
        placeFullScreen(screen);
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

// A window manager moves a full-screen window only between the states it
// knows; a window that is to change screens is taken down and put up again.
void BackdropWindow::placeFullScreen(const platform::Screen& screen)
{
    if (isVisible())
        hide();
    const platform::Rect& area = screen.geometry;
    // On the screen's own Qt screen, so that the window paints at its
    // device-pixel ratio from the first frame.
    QScreen* target
        = QGuiApplication::screenAt(QPoint(area.left + area.width() / 2, area.top + area.height() / 2));
    if (target)
        setScreen(target);
    platform::giveBlackNativeBackground(*this);
    covered_ = area;
    if (!platform::windowPositionsKnown()) {
        // The compositor places windows: full screen on the Qt screen is all
        // a client can ask for.
        showFullScreen();
        return;
    }
    // Placed first: the window manager makes a window full screen on the
    // screen it stands on, and without one the window stays where it is put.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(area.left, area.top, area.width(), area.height());
    const QRect qtArea(area.left, area.top, area.width(), area.height());
    if (target && target->geometry() == qtArea)
        showFullScreen();
    else
        show(); // an area that is no whole screen of Qt's is covered as it is
}

void BackdropWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

void BackdropWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (closeHandler_)
        closeHandler_();
}
