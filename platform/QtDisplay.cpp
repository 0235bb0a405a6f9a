#include "platform/QtDisplay.h"

#include <cmath>

#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "platform/X11Connection.h"
#include "platform/X11DisplayProfile.h"
#include "platform/X11Monitors.h"

namespace platform {

namespace {
constexpr int kDepthWithoutScreen = 32;
constexpr int kDeepestPalette = 8;
constexpr const char* kIdProperty = "lumaroScreenId";

// Qt's screen objects live exactly as long as their screens; an id kept on
// the object goes with it, and a screen that comes later gets a new one.
int idOf(QScreen* screen)
{
    static int lastId = 0;
    const QVariant id = screen->property(kIdProperty);
    if (id.isValid())
        return id.toInt();
    screen->setProperty(kIdProperty, ++lastId);
    return lastId;
}

// The screen's size in device pixels. Qt keeps a screen's top-left corner
// unscaled, so the monitor of the window system that starts there is this
// screen; only its size is divided by the ratio, and rounded. Where the window
// system names no such monitor the logical size is multiplied back, which may
// be a pixel off at a fractional ratio.
Size devicePixels(const QRect& area, double ratio, const std::vector<Rect>& monitors)
{
    for (const Rect& monitor : monitors) {
        if (monitor.left == area.left() && monitor.top == area.top())
            return { monitor.width(), monitor.height() };
    }
    return { int(std::lround(area.width() * ratio)), int(std::lround(area.height() * ratio)) };
}

Screen describe(QScreen* screen, const std::vector<Rect>& monitors)
{
    const QRect area = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return { idOf(screen),
        { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() },
        devicePixels(area, ratio, monitors), ratio, screen->depth() };
}
} // namespace

int QtDisplay::bitsPerPixel() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : kDepthWithoutScreen;
}

bool QtDisplay::hasPaletteCapability() const
{
    return bitsPerPixel() * planes() <= kDeepestPalette;
}

int QtDisplay::paletteSize() const
{
    // One reading of the depth: the screen may change between two.
    const int bits = bitsPerPixel() * planes();
    return bits <= kDeepestPalette ? 1 << bits : 0;
}

int QtDisplay::numColors() const
{
    return hasPaletteCapability() ? paletteSize() : -1;
}

Rect QtDisplay::desktopRect() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    return { 0, 0, size.width(), size.height() };
}

std::vector<Screen> QtDisplay::screens() const
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return { Screen {} };
    const std::vector<Rect> monitors = x11MonitorPixels();
    std::vector<Screen> all { describe(primary, monitors) };
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            all.push_back(describe(screen, monitors));
    }
    return all;
}

std::vector<std::uint8_t> QtDisplay::colourProfile(int screenId) const
{
    const std::vector<Screen> all = screens();
    for (std::size_t index = 0; index < all.size(); ++index)
        if (all[index].id == screenId)
            return x11DisplayProfile(X11Connection().get(), int(index));
    return {};
}

bool windowPositionsKnown()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool minimisedWindowsComeBack()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform
