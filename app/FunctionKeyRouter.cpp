/*
 * Pairs each F2 or F8 press with its release through one armed flag per key and gives the command
 * on the release. The flags last between calls, so key messages must come in order.
 */
#include "app/FunctionKeyRouter.h"

#include "res/Commands.h"

namespace {

bool* armedFlag(std::uint32_t virtualKey, bool& f2, bool& f8)
{
    if (virtualKey == platform::vk::kF2) {
        return &f2;
    }
    return virtualKey == platform::vk::kF8 ? &f8 : nullptr;
}

int commandFor(std::uint32_t virtualKey)
{
    // Anything but F2 gives Start, so route first turns away other keys through armedFlag.
    return virtualKey == platform::vk::kF2 ? kCommandCreateDistribution : kCommandStart;
}

} // namespace

int FunctionKeyRouter::route(const platform::Message& key, bool repeat, bool pumpActive)
{
    bool* armed = armedFlag(key.code, armed_.f2, armed_.f8);
    if (armed == nullptr || repeat) {
        return kNoCommand;
    }
    // This also clears a press armed before the pump began.
    if (pumpActive) {
        *armed = false;
        return kNoCommand;
    }
    switch (key.kind) {
    case platform::kKeyDown:
        *armed = true;
        return kNoCommand;
    case platform::kKeyUp:
        if (*armed) {
            *armed = false;
            return commandFor(key.code);
        }
        return kNoCommand;
    case platform::kSysKeyDown:
    case platform::kSysKeyUp:
        *armed = false;
        return kNoCommand;
    default:
        return kNoCommand;
    }
}
