#include "platform/X11DisplayProfile.h"

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

constexpr long kPropertyUnitBytes = 4; // XGetWindowProperty counts in 32-bit units
constexpr int kByteFormat = 8;

std::string propertyName(int screenIndex)
{
    std::string name = "_ICC_PROFILE";
    // Appended piece by piece: GCC 12 takes "_" + std::to_string(...) for an
    // overlapping copy (-Wrestrict) when it optimises.
    if (screenIndex > 0) {
        name += '_';
        name += std::to_string(screenIndex);
    }
    return name;
}

} // namespace

std::vector<std::uint8_t> x11DisplayProfile(_XDisplay* display, int screenIndex)
{
    if (display == nullptr || screenIndex < 0)
        return {};
    const Atom property = XInternAtom(display, propertyName(screenIndex).c_str(), True);
    if (property == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // One byte more than the limit is asked for, so a longer profile shows.
    const long units = long(kMaxDisplayProfileBytes) / kPropertyUnitBytes + 1;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, units, False,
        AnyPropertyType, &type, &format, &items, &remaining, &data);
    std::vector<std::uint8_t> profile;
    if (status == Success && data != nullptr && format == kByteFormat && remaining == 0
        && items <= kMaxDisplayProfileBytes)
        profile.assign(data, data + items);
    if (data != nullptr)
        XFree(data);
    return profile;
}

} // namespace platform
