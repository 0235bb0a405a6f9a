/*
 * Picks a screen from a list, by the centre of a rectangle or by id. The references returned point
 * into the caller's vector, so they hold only while it lives unchanged.
 */
#include "platform/Display.h"

#include <algorithm>

namespace platform {

namespace {
struct Point {
    int x;
    int y;
};

Point centreOf(const Rect& frame)
{
    // Integer division rounds the half size down: edges 100 and 301 give 100 + 201 / 2 = 200.
    return { frame.left + frame.width() / 2, frame.top + frame.height() / 2 };
}
} // namespace

const Screen& screenUnderCentre(const std::vector<Screen>& screens, const Rect& frame)
{
    const Point centre = centreOf(frame);
    const Screen* found = nullptr;
    for (const Screen& screen : screens) {
        if (!screen.geometry.contains(centre.x, centre.y))
            continue;
        // The search runs on past the first match because a second makes the choice ambiguous.
        if (found)
            return screens.front();
        found = &screen;
    }
    return found ? *found : screens.front();
}

const Screen& screenOrPrimary(const std::vector<Screen>& screens, int id)
{
    const auto found
        = std::find_if(screens.begin(), screens.end(), [id](const Screen& s) { return s.id == id; });
    return found != screens.end() ? *found : screens.front();
}

bool centreOnAScreen(const std::vector<Screen>& screens, const Rect& frame)
{
    return std::any_of(screens.begin(), screens.end(),
        [&frame](const Screen& s) { return s.geometry.contains(centreOf(frame).x, centreOf(frame).y); });
}

} // namespace platform
