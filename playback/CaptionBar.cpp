#include "playback/CaptionBar.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include "base/AsciiCase.h"
#include "platform/DialogBuilder.h"
#include "res/CaptionTemplate.h"

namespace {

constexpr Qt::WindowFlags kTopLevelFlags = Qt::Window | Qt::FramelessWindowHint;

// A 0x00BBGGRR colour.
QColor fromColourRef(std::uint32_t colour)
{
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

QPoint primaryScreenOrigin()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().topLeft() : QPoint();
}

} // namespace

CaptionBar::CaptionBar()
    : QWidget(nullptr, kTopLevelFlags)
{
    const platform::DialogBuilder builder(res::kCaptionTemplate, *this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    placeAtScreenPosition();
    hide();
}

void CaptionBar::setText(std::string_view text)
{
    text_ = asciiLowered(LineText(text).view());
}

void CaptionBar::setColour(std::uint32_t colour)
{
    textColour_ = colour;
}

void CaptionBar::showWindow()
{
    show();
    raise();
}

void CaptionBar::hideWindow()
{
    hide();
}

void CaptionBar::paintNow()
{
    repaint();
}

platform::Size CaptionBar::clientSize() const
{
    return { width(), height() };
}

void CaptionBar::moveAndHide(int x, int y)
{
    screenPosition_ = QPoint(x, y);
    hide();
    placeAtScreenPosition();
}

void CaptionBar::attachTo(QWidget* backdrop)
{
    const bool visible = isVisible();
    setParent(backdrop, Qt::Widget);
    placeAtScreenPosition();
    if (visible)
        showWindow();
}

void CaptionBar::detach()
{
    setParent(nullptr, kTopLevelFlags);
    placeAtScreenPosition();
    hide();
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, Qt::black);
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(fromColourRef(textColour_));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::black);
    const QString text = QString::fromLocal8Bit(text_.c_str(), qsizetype(text_.size()));
    const QFontMetrics metrics(font);
    const int x = (client.width() - metrics.horizontalAdvance(text)) / 2;
    const int y = client.height() - metrics.height();
    painter.drawText(x, y + metrics.ascent(), text);
}

void CaptionBar::placeAtScreenPosition()
{
    // The backdrop, the bar's parent during a show, covers the primary
    // screen from its origin.
    move(parentWidget() ? screenPosition_ - primaryScreenOrigin() : screenPosition_);
}
