#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include "playback/CaptionBar.h"
#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 1000;
constexpr int kSettleMs = 700;
constexpr QRgb kSand = 0xD6B88C;

// A beach at dusk, drawn here: sky, sun, sea and sand.
QImage beach()
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 620);
    sky.setColorAt(0, QColor(28, 48, 110));
    sky.setColorAt(0.7, QColor(236, 120, 82));
    sky.setColorAt(1, QColor(252, 196, 120));
    painter.fillRect(0, 0, kPictureWidth, 620, sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 226, 150));
    painter.drawEllipse(QPointF(1060, 560), 90, 90);
    QLinearGradient sea(0, 600, 0, 840);
    sea.setColorAt(0, QColor(40, 86, 130));
    sea.setColorAt(1, QColor(18, 52, 84));
    painter.fillRect(0, 600, kPictureWidth, 240, sea);
    painter.setBrush(QColor(kSand));
    painter.drawPolygon(QPolygonF(
        { QPointF(0, 760), QPointF(kPictureWidth, 820), QPointF(kPictureWidth, 1000), QPointF(0, 1000) }));
    return image;
}

void settle()
{
    const QDeadlineTimer deadline(kSettleMs);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ShowScreenshot : public ViewerFixture { };

// Under a real X server: a slide with its caption, the whole screen saved
// for the documentation and its pixels checked. The first slide of a show
// must stay on the screen although the window system exposes the backdrop
// only after the next picture has been loaded.
TEST_F(ShowScreenshot, SlideWithItsCaption)
{
    const QString target = qEnvironmentVariable("LUMARO_SCREENSHOT");
    if (target.isEmpty() || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP()
            << "run with QT_QPA_PLATFORM=xcb under Xvfb and LUMARO_SCREENSHOT=<png> to take the screenshot";
    const QSize screenSize = QGuiApplication::primaryScreen()->size();
    platform.display.setSize(screenSize.width(), screenSize.height());
    const QImage picture = beach();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            pixels.push_back(picture.pixel(x, y) & 0xFFFFFF);
    ASSERT_TRUE(load(makeTrueColour(kPictureWidth, kPictureHeight, pixels)));

    CaptionBar caption;
    caption.attachTo(viewer->backdropWidget());
    const platform::Size bar = caption.clientSize();
    caption.moveAndHide((screenSize.width() - bar.width) / 2, screenSize.height() - bar.height);
    viewer->showPicture();
    caption.setText("D:\\Show\\Beach.JPG");
    caption.showWindow();
    caption.paintNow();
    // As in a show: the next picture is decoded before the event loop runs
    // again, and the image window then holds nothing.
    ASSERT_TRUE(load(makeDib(8, 8, 32)));
    settle();

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(screen.save(target));
    const QRect placed = picturePlace();
    EXPECT_EQ(rgbAt(screen, 0, 0), 0x000000u);
    EXPECT_EQ(rgbAt(screen, placed.left(), placed.top()), pixels.front());
    EXPECT_EQ(rgbAt(screen, placed.center().x(), placed.bottom() - bar.height - 4), kSand);
    int grey = 0;
    for (int x = 0; x < screen.width(); ++x)
        for (int y = screen.height() - bar.height; y < screen.height(); ++y)
            grey += rgbAt(screen, x, y) == 0xDCDCDCu;
    EXPECT_GT(grey, 0) << "no caption text on the screen";
    caption.detach();
}

} // namespace
} // namespace viewer_test
