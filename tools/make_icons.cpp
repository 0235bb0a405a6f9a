// make_icons RESOURCES [DESKTOP]: draws the program's two icons and writes
// them as PNG files into the folder RESOURCES:
//   icon128.png, icon128-48.png, icon128-64.png, icon128-128.png, icon128-256.png
//       the main window's icon: a framed slide with a sun over hills and sea,
//       32 x 32 and larger sizes of the same design for the task bar;
//   icon129.png  the emblem beside the Start button: a slide mount with a lens.
// Every image holds at most the sixteen standard colours of a 4-bit display
// and a transparent mask, as an indexed PNG.
// With DESKTOP, the main icon's design is also written there for the desktop's
// icon theme as lumaro-N.png at N = 16, 32, 48, 64, 128 and 256 pixels, each
// drawn at its own size in full colour with smooth edges (the scalable
// lumaro.svg beside them is the same design by hand).
// Run it through tools/make_icons.sh.

#include <climits>
#include <cstdio>

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

// The sixteen colours of a standard 4-bit display, then the mask entry.
const QList<QRgb> kColourTable = {
    qRgb(0, 0, 0),
    qRgb(128, 0, 0),
    qRgb(0, 128, 0),
    qRgb(128, 128, 0),
    qRgb(0, 0, 128),
    qRgb(128, 0, 128),
    qRgb(0, 128, 128),
    qRgb(192, 192, 192),
    qRgb(128, 128, 128),
    qRgb(255, 0, 0),
    qRgb(0, 255, 0),
    qRgb(255, 255, 0),
    qRgb(0, 0, 255),
    qRgb(255, 0, 255),
    qRgb(0, 255, 255),
    qRgb(255, 255, 255),
    qRgba(0, 0, 0, 0),
};

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kTeal(0, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);

// The slide: a white mount with a shadow, and in its window a landscape.
// Drawn on a 32-unit grid; the painter's scale gives the size.
void drawSlide(QPainter& painter)
{
    painter.fillRect(QRectF(3, 3, 28, 28), kGrey);
    painter.fillRect(QRectF(1, 1, 28, 28), kWhite);
    painter.setPen(QPen(kBlack, 1));
    painter.drawRect(QRectF(1.5, 1.5, 27, 27));

    const QRectF window(5, 5, 20, 20);
    painter.fillRect(window, kCyan);
    painter.fillRect(QRectF(5, 5, 20, 7), kBlue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kYellow);
    painter.drawEllipse(QPointF(19, 10), 3, 3);

    painter.setClipRect(window);
    QPainterPath hills;
    hills.moveTo(5, 20);
    hills.cubicTo(9, 13, 12, 13, 16, 18);
    hills.cubicTo(19, 15, 22, 15, 25, 18);
    hills.lineTo(25, 25);
    hills.lineTo(5, 25);
    painter.setBrush(kGreen);
    painter.drawPath(hills);
    painter.fillRect(QRectF(5, 21, 20, 4), kNavy);
    painter.fillRect(QRectF(8, 22, 5, 1), kTeal);
    painter.setClipping(false);

    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(4.5, 4.5, 21, 21));
}

// The emblem: a grey slide mount seen at an angle with a round lens on it.
void drawEmblem(QPainter& painter)
{
    painter.setPen(QPen(kBlack, 1));
    painter.setBrush(kSilver);
    painter.drawRoundedRect(QRectF(2.5, 6.5, 27, 19), 3, 3);
    painter.setBrush(kGrey);
    painter.drawRect(QRectF(6.5, 10.5, 19, 11));

    painter.setBrush(kNavy);
    painter.drawEllipse(QPointF(16, 16), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawEllipse(QPointF(16, 16), 5.5, 5.5);
    painter.setBrush(kCyan);
    painter.drawEllipse(QPointF(14, 14), 2, 2);
    painter.setBrush(kYellow);
    painter.drawRect(QRectF(26, 8, 2, 2));
    painter.setBrush(kOlive);
    painter.drawRect(QRectF(4, 22, 2, 2));
    painter.setBrush(kLime);
    painter.drawRect(QRectF(26, 22, 2, 2));
}

using Design = void (*)(QPainter&);

// The index of the table colour nearest to an opaque pixel.
int nearestColour(QRgb pixel)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int index = 0; index < 16; ++index) {
        const QRgb entry = kColourTable[index];
        const int dr = qRed(pixel) - qRed(entry);
        const int dg = qGreen(pixel) - qGreen(entry);
        const int db = qBlue(pixel) - qBlue(entry);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// Renders a design at size x size pixels, then keeps only the icon colours:
// every pixel becomes its nearest table colour, or the mask where the design
// left it mostly transparent.
QImage render(Design design, int size)
{
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, size > 32);
        painter.scale(size / 32.0, size / 32.0);
        design(painter);
    }
    QImage indexed(size, size, QImage::Format_Indexed8);
    indexed.setColorTable(kColourTable);
    const int maskIndex = static_cast<int>(kColourTable.size()) - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = canvas.pixel(x, y);
            indexed.setPixel(x, y, qAlpha(pixel) < 128 ? maskIndex : nearestColour(pixel));
        }
    }
    return indexed;
}

// The design at size x size pixels in full colour, edges smoothed.
QImage renderSmooth(Design design, int size)
{
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / 32.0, size / 32.0);
    design(painter);
    return canvas;
}

bool save(const QDir& folder, const QString& name, const QImage& image)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icons <resource folder> [<desktop icon folder>]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = save(folder, "icon128.png", render(drawSlide, 32));
    for (int size : { 48, 64, 128, 256 }) {
        ok = save(folder, QString("icon128-%1.png").arg(size), render(drawSlide, size)) && ok;
    }
    ok = save(folder, "icon129.png", render(drawEmblem, 32)) && ok;
    if (argc == 3) {
        const QDir desktop(QString::fromLocal8Bit(argv[2]));
        for (int size : { 16, 32, 48, 64, 128, 256 }) {
            ok = save(desktop, QString("lumaro-%1.png").arg(size), renderSmooth(drawSlide, size)) && ok;
        }
    }
    return ok ? 0 : 1;
}
