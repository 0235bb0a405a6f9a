#include "platform/QtDisplay.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
constexpr int kDepthWithoutScreen = 32;
constexpr int kDeepestPalette = 8;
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
    return hasPaletteCapability() ? 1 << (bitsPerPixel() * planes()) : 0;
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

} // namespace platform
