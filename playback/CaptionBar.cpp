/*
 * Draws one line of text on a black strip that is either a top-level window or a child of a
 * backdrop. The setters only store text, colour and size; paintEvent reads them, so a change shows
 * at the next paint. fitText and paintEvent both take their font from textFont, which keeps a
 * sized bar exactly as high as the line drawn in it. position_ is kept apart from the widget so
 * that it can be applied again after each change of parent.
 */
#include "playback/CaptionBar.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "base/AsciiCase.h"
#include "platform/DialogBuilder.h"
#include "res/CaptionTemplate.h"

namespace {

constexpr Qt::WindowFlags kTopLevelFlags = Qt::Window | Qt::FramelessWindowHint;

// A 0x00BBGGRR colour.
QColor fromColourRef(std::uint32_t colour)
{
    // Red is the low byte: 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

} // namespace

CaptionBar::CaptionBar()
    : QWidget(nullptr, kTopLevelFlags)
{
    const platform::DialogBuilder builder(res::kCaptionTemplate, *this);
    // Read after the builder has run on the bar; fitText returns to this size.
    templateSize_ = size();
    // paintEvent fills the whole client area itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    move(position_);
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

void CaptionBar::fitText(const CaptionSize& size, const platform::Size& screen)
{
    size_ = size;
    screenHeight_ = screen.height;
    // The template's size is fixed, as a dialog's is; a sized bar is fixed at its own.
    if (size.unit == CaptionSize::Unit::Template)
        setFixedSize(templateSize_);
    else
        setFixedSize(screen.width, QFontMetrics(textFont()).height());
}

QFont CaptionBar::textFont() const
{
    QFont font = QApplication::font();
    switch (size_.unit) {
    case CaptionSize::Unit::Template:
        font.setStyleStrategy(QFont::NoAntialias);
        break;
    case CaptionSize::Unit::Points:
        font.setPointSizeF(size_.value);
        break;
    case CaptionSize::Unit::ScreenPercent:
        // 5 percent of a 1080 pixel high screen gives 54 pixels. The floor of 1 is there because
        // Qt does not accept a pixel size of 0.
        font.setPixelSize(std::max(1, int(std::lround(size_.value / 100 * screenHeight_))));
        break;
    }
    return font;
}

platform::Size CaptionBar::clientSize() const
{
    return { width(), height() };
}

void CaptionBar::moveAndHide(int x, int y)
{
    position_ = QPoint(x, y);
    hide();
    move(position_);
}

void CaptionBar::attachTo(QWidget* backdrop)
{
    // Read before setParent, which hides the widget.
    const bool visible = isVisible();
    setParent(backdrop, Qt::Widget);
    move(position_);
    if (visible)
        showWindow();
}

void CaptionBar::detach()
{
    setParent(nullptr, kTopLevelFlags);
    move(position_);
    hide();
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, Qt::black);
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(fromColourRef(textColour_));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::black);
    const QString text = QString::fromLocal8Bit(text_.c_str(), qsizetype(text_.size()));
    const QFontMetrics metrics(font);
    // Negative when the text is wider than the bar: 1000 pixels of text on 800 start at -100, so
    // both ends are cut alike.
    const int x = (client.width() - metrics.horizontalAdvance(text)) / 2;
    const int y = client.height() - metrics.height();
    // drawText takes the baseline, hence the ascent added to the line's top.
    painter.drawText(x, y + metrics.ascent(), text);
}
