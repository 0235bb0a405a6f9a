#pragma once

#include <cstdint>
#include <string_view>

#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "base/BoundedText.h"
#include "playback/Caption.h"

// The caption bar: a borderless black strip, built from the IDD_NAME
// template, that carries one line of text centred horizontally and resting
// on its bottom edge, in the application's default font (not antialiased, so
// every text pixel is the text colour or black); what does not fit is cut
// off. Sized by fitText for a larger text, the bar spans its screen and the
// text is antialiased at that size. Created hidden at the screen's top-left corner. The text starts empty
// and the colour light grey; both stay until changed, and neither change
// repaints the bar.
//
// Standing above the show: a top-level window could be stacked below the
// backdrop by the window manager, so during a show the bar is a child widget
// of the backdrop (attachTo), where it lies above the image window whenever
// it is shown. Positions passed to moveAndHide are relative to the show's
// screen, which the backdrop covers; while attached, the bar is visible only
// while the backdrop is. Detached, it keeps the same position as desktop
// coordinates. The backdrop must outlive the attachment (detach before
// destroying it).
class CaptionBar : public QWidget, public Caption {
public:
    CaptionBar();

    void setText(std::string_view text) override;
    void setColour(std::uint32_t colour) override;
    void showWindow() override;
    void hideWindow() override;
    void paintNow() override;
    void fitText(const CaptionSize& size, const platform::Size& screen) override;
    platform::Size clientSize() const override;
    void moveAndHide(int x, int y) override;

    // Makes the bar a child of the backdrop (the slide viewer's
    // backdropWidget()), keeping its position and its visibility.
    void attachTo(QWidget* backdrop);
    // Makes the bar a top-level window again, hidden, at its position.
    void detach();

    const LineText& text() const { return text_; }
    std::uint32_t colour() const { return textColour_; }

    // The font the text is drawn in.
    QFont textFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineText text_;
    CaptionSize size_;
    int screenHeight_ = 0; // logical pixels, of the screen of the last fitText
    QSize templateSize_;
    std::uint32_t textColour_ = kCaptionLightGrey;
    QPoint position_;
};
