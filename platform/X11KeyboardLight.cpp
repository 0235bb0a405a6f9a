/*
 * Reads and flips a named XKB indicator. The constructors drop the connection when the extension
 * query fails, so afterwards a null display is the one sign that the light cannot be used, and the
 * atom is set whenever the display is not null.
 */
#include "platform/X11KeyboardLight.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform {

namespace {
constexpr const char* kIndicatorName = "Scroll Lock";
} // namespace

X11KeyboardLight::X11KeyboardLight()
{
    checkExtension();
}

X11KeyboardLight::X11KeyboardLight(const std::string& displayName)
    : connection_(displayName)
{
    checkExtension();
}

X11KeyboardLight::~X11KeyboardLight() = default;

void X11KeyboardLight::checkExtension()
{
    ::Display* display = connection_.get();
    if (!display)
        return;
    int opcode = 0, event = 0, error = 0;
    // Passed in as the version compiled against; the call overwrites them with the server's.
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        connection_.release();
        return;
    }
    indicator_ = XInternAtom(display, kIndicatorName, False);
}

std::optional<bool> X11KeyboardLight::scrollLockLit() const
{
    ::Display* display = connection_.get();
    if (!display)
        return std::nullopt;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, indicator_, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

void X11KeyboardLight::pressScrollLock()
{
    const std::optional<bool> lit = scrollLockLit();
    if (!lit)
        return;
    ::Display* display = connection_.get();
    // Lit asks for False, dark for True. The last False keeps the server from creating an
    // indicator of that name.
    XkbSetNamedIndicator(display, indicator_, True, *lit ? False : True, False, nullptr);
    XFlush(display);
}

} // namespace platform
