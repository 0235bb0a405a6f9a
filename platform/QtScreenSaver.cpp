/*
 * Asks the session bus for the hold first and the X server only if the bus refuses, and remembers
 * which one took it so that release() undoes that one alone.
 */
#include "platform/QtScreenSaver.h"

namespace platform {

namespace {
constexpr const char* kReason = "Slide show";
} // namespace

QtScreenSaver::QtScreenSaver(const std::string& applicationName)
    : bus_(applicationName, kReason)
{ }

QtScreenSaver::~QtScreenSaver()
{
    QtScreenSaver::release();
}

void QtScreenSaver::inhibit()
{
    if (holder_ != Holder::None)
        return;
    // If both refuse, holder_ stays None, so a later inhibit() tries them again.
    if (bus_.inhibit())
        holder_ = Holder::SessionBus;
    else if (server_.suspend())
        holder_ = Holder::XServer;
}

void QtScreenSaver::release()
{
    switch (holder_) {
    case Holder::SessionBus:
        bus_.release();
        break;
    case Holder::XServer:
        server_.resume();
        break;
    case Holder::None:
        break;
    }
    holder_ = Holder::None;
}

} // namespace platform
