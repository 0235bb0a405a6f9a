#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One running copy of the program per user. The copy that runs listens on a
// local socket named after the window title and the user; a later start finds
// it there, asks it to come forward and ends.
//
// The socket lives in the user's runtime folder and admits the same user
// only, so another user can neither reach the running copy nor stand in for
// it. A socket file left behind by a copy that crashed is removed before
// listening.
class SingleInstance {
public:
    // title names the socket; the user id is added to it.
    explicit SingleInstance(std::string_view title);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Asks a running copy to come forward. True when one took the request:
    // this process is then the second copy and should end.
    bool signalRunningCopy();
    // Becomes the running copy. onRaise runs on the UI thread, from the event
    // loop (or any pump that processes events), once for every later start.
    // False when the socket could not be made; the program still runs, but a
    // later start will not find it.
    bool listen(std::function<void()> onRaise);

    // The socket's full name (for tests and diagnostics).
    const std::string& serverName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
