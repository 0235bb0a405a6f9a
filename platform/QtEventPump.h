#pragma once

#include <memory>

#include "platform/EventPump.h"

namespace platform {

// The thread's clock and message queue on Qt's event dispatcher.
//
// Construct one after the QApplication and before the first pump; it watches
// every event of the application through an application-wide event filter for
// its own lifetime, and must be destroyed before the QApplication.
//
// Input "arrives" when Qt delivers it while this pump processes events (in
// waitForInput and peekMessage); events the program sends itself outside them
// (a synchronous repaint, say) do not count; captured keys always do. The wake
// classes: key presses and releases are keys; mouse moves; button presses,
// releases, double clicks and the wheel are mouse buttons; queued calls and
// user events are posted. Only those wake a wait. Timers, update requests and
// exposures are delivered while it sleeps but never count as input: on Qt
// they are the program's own work (the update a repaint leaves behind, the
// exposure of a window it has just shown), so the timer and paint classes of
// the mask admit nothing here. Sent messages and hot keys have no Qt
// counterpart either.
//
// While a pump is active and capture is not suspended, key presses and
// releases are kept from their widgets and queued in arrival order as key
// messages; shortcuts do not fire. A held key repeats as key-downs alone (the
// window system's repeated releases are dropped). Keys still queued when the
// outermost pump ends go on as the main loop would deliver them: posted, in
// order, to the focus widget of the window that has the keyboard, so that its
// shortcuts see them first. When the pump's end leaves no window with the
// keyboard (the window it read keys for has just gone), they wait for the next
// window to take it, however long that takes, and so do the keys the window
// system still sends to hidden windows meanwhile (typed at the gone window
// before it went); a pump that begins meanwhile reads them first. Those a
// nested pump leaves stay queued for the enclosing one, in order, and count as
// input not yet seen by its next wait.
class QtEventPump : public EventPump {
public:
    QtEventPump();
    ~QtEventPump() override;
    QtEventPump(const QtEventPump&) = delete;
    QtEventPump& operator=(const QtEventPump&) = delete;

    // Milliseconds of the monotonic clock (since boot on Linux), modulo 2^32.
    std::uint32_t tickCount() override;
    // Delivers what is pending, then sleeps in the event dispatcher until
    // admitted input arrives or a precise timer ends the time-out. The
    // time-out counts from the call: the delivery is part of it, and slow
    // handlers run during the wait never lengthen it. It never fails: an
    // application quitting its event loops does not end the sleep.
    WaitResult waitForInput(std::uint32_t timeoutMs, std::uint32_t wakeMask) override;
    // The same, also woken by fd through a socket notifier of the dispatcher.
    WaitResult waitForInputOrReadable(std::uint32_t timeoutMs, std::uint32_t wakeMask, int fd) override;
    // Lets Qt deliver the events already pending (paints, queued calls, mouse
    // input reach their widgets here), then removes the next key message.
    bool peekMessage(Message& message) override;
    // Both deliver the pending events first, as peekMessage does.
    bool findQueued(bool (*matches)(const Message&), Message& found) override;
    bool removeQueued(bool (*matches)(const Message&)) override;
    void translateMessage(const Message& message) override;
    // Re-delivers the key message last read by peekMessage to the object that
    // was to receive it, at once and without shortcuts; anything else (a
    // character message, a message not read from this queue) needs no
    // delivery on Qt and is dropped.
    void dispatchMessage(const Message& message) override;

    void beginPump() override;
    void endPump() override;
    bool pumpActive() const override;

    // While suspended (the calls nest), keys reach their widgets even inside a
    // pump: a modal box or dialog opened from within a pump gets its keys.
    // Suspending first takes in the keys the window system already holds, so
    // keys typed before the box came up stay queued for the pump.
    void suspendCapture();
    void resumeCapture();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Suspends key capture for the life of the scope; a null pump does nothing.
class CaptureSuspension {
public:
    explicit CaptureSuspension(QtEventPump* pump)
        : pump_(pump)
    {
        if (pump_)
            pump_->suspendCapture();
    }
    ~CaptureSuspension()
    {
        if (pump_)
            pump_->resumeCapture();
    }
    CaptureSuspension(const CaptureSuspension&) = delete;
    CaptureSuspension& operator=(const CaptureSuspension&) = delete;

private:
    QtEventPump* pump_;
};

} // namespace platform
