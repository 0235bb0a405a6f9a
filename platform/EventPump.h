#pragma once

#include <cstdint>

#include "platform/Message.h"

namespace platform {

enum class WaitResult {
    TimedOut, // the whole time-out passed without admitted input
    Input, // input of a class in the wake mask arrived (or was already waiting)
    Failed,
};

// The thread's clock and message queue, as the program's own pumps see them
// (the wait between slides and the About box animation).
//
// Contract shared by every implementation:
// - tickCount() is milliseconds from a monotonic clock as an unsigned 32-bit
//   value that wraps modulo 2^32.
// - waitForInput() returns at once when admitted input arrived since the queue
//   was last examined; otherwise it sleeps until such input arrives or the
//   time-out passes. It never polls.
// - peekMessage() removes and returns the next queued message (false when the
//   queue is empty). Only key messages are queued on a real display; other
//   events are delivered to their windows by the platform itself.
// - translateMessage() of a key-down that produces a character queues that
//   character (a kChar message) as the next message read.
// - dispatchMessage() delivers a message to its window as the platform would
//   have without the pump.
// - waitForInputOrReadable() sleeps as waitForInput() does, woken only by
//   input that arrives during the call or by the descriptor fd (borrowed)
//   having data to read or its peer gone (a decode finishing in another
//   process), and then answers Input. It reads nothing for the queue: what
//   arrived stays unseen for the next waitForInput, which returns at once.
// - findQueued() and removeQueued() look through the queue without reading
//   it in order: the first copies the first message that matches, the second
//   removes it and leaves the others in their order.
// - enable/disable: keys are only captured into the queue while a pump is
//   active (between beginPump and endPump, which nest).
class EventPump {
public:
    virtual ~EventPump() = default;

    virtual std::uint32_t tickCount() = 0;
    virtual WaitResult waitForInput(std::uint32_t timeoutMs, std::uint32_t wakeMask) = 0;
    virtual WaitResult waitForInputOrReadable(std::uint32_t timeoutMs, std::uint32_t wakeMask, int fd) = 0;
    virtual bool peekMessage(Message& message) = 0;
    virtual bool findQueued(bool (*matches)(const Message&), Message& found) = 0;
    virtual bool removeQueued(bool (*matches)(const Message&)) = 0;
    virtual void translateMessage(const Message& message) = 0;
    virtual void dispatchMessage(const Message& message) = 0;

    virtual void beginPump() = 0;
    virtual void endPump() = 0;
    virtual bool pumpActive() const = 0;
};

// Keeps a pump active for the life of the scope.
class PumpScope {
public:
    explicit PumpScope(EventPump& pump)
        : pump_(pump)
    {
        pump_.beginPump();
    }
    ~PumpScope() { pump_.endPump(); }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

private:
    EventPump& pump_;
};

} // namespace platform
