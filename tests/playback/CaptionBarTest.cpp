/*
 * Compares the caption bar's painted pixels with text that the tests draw themselves from Qt's
 * font metrics. The pixel helpers look for ink, which is anything not black, and for strays, which
 * are neither black nor the text colour. The plain tests grab the bar by itself, while the fixture
 * lays it over a white picture on a backdrop and reads the window, so that a leak of the picture
 * counts as strays. The last tests fit the bar to a caption size and a screen instead of the
 * template.
 */
#include "playback/CaptionBar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include "picture/BackdropWindow.h"
#include "picture/ImageWindow.h"
#include "picture/SlideViewer.h"
#include "platform/DialogBuilder.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/CaptionTemplate.h"

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kGrey = 0xDCDCDC;
constexpr QRgb kRed = 0xFF0000; // 0x0000FF as 0x00BBGGRR

QRgb rgbAt(const QImage& image, int x, int y)
{
    // Drops the alpha byte, which QImage reports as 0xFF for opaque formats, so the result
    // compares with the constants above.
    return image.pixel(x, y) & 0xFFFFFF;
}

// The rectangle of pixels that are not black.
QRect inkOf(const QImage& image)
{
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel, so an
    // all-black image returns an empty rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbAt(image, x, y) != kBlack)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Counts the pixels that are neither black nor the text colour.
int strayPixels(const QImage& image, QRgb text)
{
    // Blended shades from antialiasing count as strays too, so a count of zero also shows that the
    // text was drawn without it.
    int stray = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb rgb = rgbAt(image, x, y); rgb != kBlack && rgb != text)
                ++stray;
    return stray;
}

QImage grabBar(CaptionBar& bar)
{
    // QImage equality needs equal formats, so the grab takes the format of the images the tests
    // draw for comparison.
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(CaptionBar, StartsHiddenEmptyAndLightGreyAtTheTemplatesSize)
{
    CaptionBar bar;
    QWidget reference;
    // Converts template units to pixels through a separate widget, so the expected size does not
    // come from the bar under test.
    const platform::DialogBuilder units(res::kCaptionTemplate, reference);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(bar.text().empty());
    EXPECT_EQ(bar.colour(), 0xDCDCDCu);
    EXPECT_EQ(bar.clientSize(), (platform::Size { units.pixelsX(419), units.pixelsY(9) }));
    EXPECT_EQ(bar.pos(), QPoint(0, 0));
}

TEST(CaptionBar, SetTextKeeps259CharactersLowerCasingAsciiLettersOnly)
{
    struct Case {
        std::string given, kept;
    };
    // 300 characters in all: keeping 259 leaves the 150 of the first kind and 109 of the second.
    const std::string hundreds = std::string(150, 'A') + std::string(150, 'b');
    const Case cases[] = {
        { "D:\\Show\\Beach.JPG", "d:\\show\\beach.jpg" },
        { "***** LOADING PREVIOUS SLIDE *****", "***** loading previous slide *****" },
        { "/Bilder/\xC3\x84RGER [Z].PNG", "/bilder/\xC3\x84rger [z].png" }, // bytes beyond ASCII stay
        { "@[`{", "@[`{" }, // the neighbours of A-Z, a-z
        { hundreds, std::string(150, 'a') + std::string(109, 'b') },
        { "", "" },
    };
    CaptionBar bar;
    for (const Case& c : cases) {
        // The same bar takes the cases in turn, so each text must fully replace the one before,
        // and the last case must clear it.
        bar.setText(c.given);
        EXPECT_EQ(bar.text().str(), c.kept);
    }
}

TEST(CaptionBar, DrawsTheLowerCasedTextLightGreyOnBlackCentredOnTheBottomEdge)
{
    CaptionBar bar;
    bar.setText("D:\\Show\\Beach.JPG");
    const QImage image = grabBar(bar);
    EXPECT_EQ(strayPixels(image, kGrey), 0) << "text pixels must be exactly grey or black";

    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QString drawn = "d:\\show\\beach.jpg";
    const int left = (image.width() - metrics.horizontalAdvance(drawn)) / 2;
    // drawText places the baseline, not the top. With a 20-pixel bar and a font 16 high with an
    // ascent of 13, the baseline is at 20 - 16 + 13 = 17.
    const int baseline = image.height() - metrics.height() + metrics.ascent();
    // Clipped to the image, because ink that falls outside the bar cannot appear in the grab.
    const QRect expected = metrics.boundingRect(drawn).translated(left, baseline) & image.rect();
    const QRect ink = inkOf(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.left(), expected.left(), 1);
    EXPECT_NEAR(ink.right(), expected.right(), 1);
    EXPECT_NEAR(ink.bottom(), expected.bottom(), 1);
}

// The text of the bar as the bar's own paint draws it, at (x, y) of its top
// left corner.
QImage textAt(const QSize& size, const QString& text, int x, int y)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(QColor(0xDC, 0xDC, 0xDC));
    // The given y is the top of the text, so the ascent is added to reach the baseline that
    // drawText expects.
    painter.drawText(x, y + QFontMetrics(font).ascent(), text);
    return image;
}

// A text of the given characters whose width differs from the bar's by an
// odd number of pixels, narrower or wider than the bar: halving the
// difference then has a remainder, which truncation toward zero drops (on
// both sides of zero).
QString oddMarginText(const QFontMetrics& metrics, int barWidth, bool wider)
{
    // One letter more than fits makes the text wider than the bar: a 100-pixel bar and a 9-pixel
    // letter give 12 letters, 108 pixels. That margin of -8 is even, so the loop would add letters
    // of other widths until it turns odd.
    QString text = wider ? QString(barWidth / metrics.horizontalAdvance('m') + 1, 'm') : QString("beach");
    for (const QChar extra : QStringLiteral("ilmw.ilmw.ilmw.")) {
        const int margin = barWidth - metrics.horizontalAdvance(text);
        // The sign is checked as well as the remainder, since added letters can push a narrow text
        // past the bar's width.
        if (margin % 2 != 0 && (margin < 0) == wider)
            return text;
        text += extra;
    }
    // Empty when no text tried had an odd margin on the wanted side, as happens if the bar and all
    // the letters have even widths; the caller asserts against it.
    return {};
}

// x = (bar width - text width) / 2 truncated toward zero, y = bar height -
// text height: the text stands exactly there, not a pixel off.
TEST(CaptionBar, TextStandsExactlyAtTheHalvedMarginOnTheBottomEdge)
{
    CaptionBar bar;
    const QSize size(bar.clientSize().width, bar.clientSize().height);
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    for (const bool wider : { false, true }) {
        SCOPED_TRACE(wider ? "wider than the bar" : "narrower than the bar");
        const QString text = oddMarginText(metrics, size.width(), wider);
        ASSERT_FALSE(text.isEmpty()) << "no text with an odd margin in this font";
        bar.setText(text.toStdString());
        // Integer division drops the remainder toward zero: a margin of 7 gives 3 and a margin of
        // -7 gives -3, where rounding down would give -4.
        const int x = (size.width() - metrics.horizontalAdvance(text)) / 2;
        const int y = size.height() - metrics.height();
        const QImage drawn = grabBar(bar);
        EXPECT_EQ(drawn, textAt(size, text, x, y));
        // The shifted drawings must differ, which proves that the equality above would notice an
        // error of a single pixel on either side.
        EXPECT_NE(drawn, textAt(size, text, x - 1, y));
        EXPECT_NE(drawn, textAt(size, text, x + 1, y));
    }
}

TEST(CaptionBar, EmptyTextIsAPlainBlackStrip)
{
    CaptionBar bar;
    bar.setText("Something");
    // Set after a real text, so that the grab would show anything left over from it.
    bar.setText("");
    EXPECT_TRUE(inkOf(grabBar(bar)).isEmpty());
}

TEST(CaptionBar, TextWiderThanTheBarIsCutOffAtBothEnds)
{
    CaptionBar bar;
    // As long as the bar keeps, so nothing is shortened before painting. The two-pixel allowance
    // at each end leaves room for a gap between letters falling on the edge.
    bar.setText(std::string(259, 'M'));
    const QImage image = grabBar(bar);
    const QRect ink = inkOf(image);
    EXPECT_LE(ink.left(), 2);
    EXPECT_GE(ink.right(), image.width() - 3);
    EXPECT_EQ(strayPixels(image, kGrey), 0);
}

// A white picture filling the desktop, and the bar over it during a show.
class CaptionOverShowTest : public testing::Test {
protected:
    CaptionOverShowTest()
        : rows(std::size_t(kWidth) * kHeight * 4, 0xFF)
        , image(&backdrop)
    {
        // A packed block is the header with the pixels right behind it. A row takes 800 * 4 = 3200
        // bytes, already a multiple of four, so it needs no padding.
        block.resize(sizeof(BitmapInfoHeader) + rows.size());
        BitmapInfoHeader header { 40, kWidth, kHeight, 1, 32, kBiRgb, std::uint32_t(rows.size()), 0, 0, 0,
            0 };
        std::memcpy(block.data(), &header, sizeof header);
        std::memcpy(block.data() + sizeof header, rows.data(), rows.size());
        // Points into the vector's storage, so block must not be resized while the picture is in
        // use.
        picture = reinterpret_cast<const PackedDib*>(block.data());

        backdrop.showCovering(display.screens().front());
        image.setPicture(picture, nullptr);
        image.fitToDesktop(picture, display.screens().front());
        image.show();
        // Paints at once, because no event loop runs here to deliver a posted paint.
        image.repaint();

        bar.attachTo(&backdrop);
        const platform::Size size = bar.clientSize();
        barPlace = QRect((kWidth - size.width) / 2, kHeight - size.height, size.width, size.height);
        bar.moveAndHide(barPlace.x(), barPlace.y());
        bar.setText("D:\\Show\\Beach.JPG");
    }
    // Runs before the members are destroyed, so the bar leaves the backdrop while both still
    // exist.
    void TearDown() override { bar.detach(); }

    // What the backdrop's window holds now, without running the event loop.
    QImage onScreen() const
    {
        // Reads the pixels the window already holds. Grabbing the widget would render it afresh
        // and hide a repaint that never happened.
        return QGuiApplication::primaryScreen()->grabWindow(backdrop.winId()).toImage().copy(barPlace);
    }

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 300;
    platform::scripted::ScriptedDisplay display { kWidth, kHeight };
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> block;
    const PackedDib* picture = nullptr;
    // Must stay declared before image, which is constructed with its address and has to be
    // destroyed first.
    BackdropWindow backdrop;
    ImageWindow image;
    CaptionBar bar;
    QRect barPlace;
};

TEST_F(CaptionOverShowTest, ShownBarStandsAboveThePictureAtItsScreenPlace)
{
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.geometry(), barPlace);
    bar.showWindow();
    bar.paintNow();
    const QImage strip = onScreen();
    EXPECT_EQ(rgbAt(strip, 0, 0), kBlack);
    EXPECT_EQ(strayPixels(strip, kGrey), 0) << "the white picture shows through the bar";
    EXPECT_FALSE(inkOf(strip).isEmpty());
}

TEST_F(CaptionOverShowTest, NewColourIsSeenOnlyAfterTheRepaint)
{
    bar.showWindow();
    bar.paintNow();
    bar.setColour(0x0000FF);
    // With grey as the text colour, any red pixel would be a stray, so zero means the old drawing
    // still stands.
    EXPECT_EQ(strayPixels(onScreen(), kGrey), 0) << "the colour changed before the repaint";
    bar.paintNow();
    const QImage strip = onScreen();
    // Now grey counts as stray, so zero shows that no pixel of the old text survived the repaint.
    EXPECT_EQ(strayPixels(strip, kRed), 0);
    EXPECT_FALSE(inkOf(strip).isEmpty());
}

TEST_F(CaptionOverShowTest, AttachingAndDetachingKeepTheScreenPosition)
{
    bar.showWindow();
    bar.detach();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(bar.isWindow());
    EXPECT_EQ(bar.pos(), barPlace.topLeft());
    bar.showWindow();
    // Attached while shown: Qt hides a widget when its parent changes, so staying visible takes a
    // deliberate show after the move.
    bar.attachTo(&backdrop);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.parentWidget(), &backdrop);
    EXPECT_EQ(bar.geometry(), barPlace);
}

// A library whose reads all fail, which is enough for a viewer that is built and destroyed without
// loading a picture.
class NoPictures : public ImageLibrary {
public:
    PackedDib* readFileIntoDIB(const char*) override { return nullptr; }
    PackedDib* reduceDIB(PackedDib*, unsigned, int) override { return nullptr; }
    platform::Palette* createDIBPalette(const PackedDib*) override { return nullptr; }
    void dibFree(PackedDib*) override { }
    int lastError() override { return 0; }
};

TEST(CaptionBar, OutlivesTheViewerItIsAttachedTo)
{
    platform::scripted::ScriptedPlatform platform;
    NoPictures library;
    CaptionBar bar;
    {
        SlideViewer viewer(platform.services(), library);
        bar.attachTo(viewer.backdropWidget());
        // The viewer goes at the end of this block with the bar still attached. A Qt parent
        // deletes its children, which would be fatal for a bar living on the stack, so it must be
        // released before the backdrop dies.
        bar.showWindow();
    }
    EXPECT_EQ(bar.parentWidget(), nullptr);
    EXPECT_FALSE(bar.isVisible());
    bar.setText("still here");
    bar.paintNow();
}

// A sized caption: the text in the application's font at that size,
// antialiased, grey on black, as the test draws it.
QImage sizedText(const QSize& size, const QFont& font, const QString& text, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    const QFontMetrics metrics(font);
    painter.drawText((size.width() - metrics.horizontalAdvance(text)) / 2,
        size.height() - metrics.height() + metrics.ascent(), text);
    return image;
}

TEST(CaptionBar, ASizedTextSpansTheScreenOneLineHighAtThatSize)
{
    struct Case {
        const char* name;
        CaptionSize size;
        int pixelSize; // 0: by points
        double points;
    };
    const platform::Size screen { 1280, 720 };
    const Case cases[] = {
        { "24 points", { CaptionSize::Unit::Points, 24 }, 0, 24 },
        { "5 % of 720 rows: 36 pixels", { CaptionSize::Unit::ScreenPercent, 5 }, 36, 0 },
        { "2.5 % of 720 rows: 18 pixels", { CaptionSize::Unit::ScreenPercent, 2.5 }, 18, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionBar bar;
        bar.fitText(c.size, screen);
        QFont font = QApplication::font();
        if (c.pixelSize > 0)
            font.setPixelSize(c.pixelSize);
        else
            font.setPointSizeF(c.points);
        // The expected bar is as wide as the given screen and one line of the chosen font high,
        // whatever the text is.
        const QSize size(screen.width, QFontMetrics(font).height());
        EXPECT_EQ(bar.clientSize(), (platform::Size { size.width(), size.height() }));
        bar.setText("Photos/Beach.JPG - 3 of 104");
        EXPECT_EQ(grabBar(bar), sizedText(size, font, "photos/beach.jpg - 3 of 104", kGrey));
        // Changes the colour alone, so the text, font and size set before must all carry over into
        // the second grab.
        bar.setColour(0x0000FF);
        EXPECT_EQ(grabBar(bar), sizedText(size, font, "photos/beach.jpg - 3 of 104", kRed)) << "paused";
    }
}

TEST(CaptionBar, TheTemplateSizeBringsBackTheTemplatesBarAndFont)
{
    CaptionBar sized;
    CaptionBar plain;
    sized.fitText({ CaptionSize::Unit::Points, 30 }, { 1280, 720 });
    // A default CaptionSize stands for the template, so both the 1280-pixel width and the 30-point
    // font must go; an untouched bar serves as the reference.
    sized.fitText({}, { 1280, 720 });
    EXPECT_EQ(sized.clientSize(), plain.clientSize());
    sized.setText("d:\\show\\beach.jpg");
    plain.setText("d:\\show\\beach.jpg");
    EXPECT_EQ(grabBar(sized), grabBar(plain));
}

} // namespace
