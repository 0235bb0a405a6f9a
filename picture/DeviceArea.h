#pragma once

#include <cmath>

#include <QtCore/QRect>

// The logical rectangle that covers the device rectangle place on a screen
// of that ratio (device pixels per logical pixel, above 0): a window of this
// geometry holds every device pixel of place, and on a ratio above 1 up to
// a device pixel more on each side.
inline QRect logicalCover(const QRect& place, double ratio)
{
    const int left = int(std::floor(place.left() / ratio));
    const int top = int(std::floor(place.top() / ratio));
    const int right = int(std::ceil((place.left() + place.width()) / ratio));
    const int bottom = int(std::ceil((place.top() + place.height()) / ratio));
    return { left, top, right - left, bottom - top };
}
