#pragma once

#include <functional>
#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so that a
// program told to end (by a kiosk's cron job, a logout, Ctrl+C) ends as a
// close request would: the show stopped, the windows torn down, and what the
// program owns removed by its destructors (a show's run list among them).
//
// The handler only writes a byte to a pipe; onSignal runs from the event loop
// (or a pump that processes events), once for each signal received. Make one
// after the QApplication, for the life of the event loop; the previous
// dispositions come back when it goes.
class TerminationSignals {
public:
    explicit TerminationSignals(const std::function<void()>& onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
