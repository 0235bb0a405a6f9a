#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One running copy of the program per user. The copy that runs holds a lock
// on a file beside a local socket named after the window title and the user,
// and listens on that socket; a later start finds the lock taken, hands its
// request over the socket and ends.
//
// Whether a start is the first copy is decided under the lock, so two copies
// started at the same moment never both run: the one that finds the lock
// taken waits for the holder's socket. The lock goes with its process, so a
// copy that crashed leaves no lock behind, and the socket file it left is
// removed only by the next copy that holds the lock.
//
// The socket and the lock live in the user's runtime folder and admit the
// same user only, so another user can neither reach the running copy nor
// stand in for it.
class SingleInstance {
public:
    enum class Start {
        First, // this process holds the lock and is the running copy
        HandedOver, // a running copy took the request: this process should end
        NoAnswer, // a live copy holds the lock but its socket never answered
    };

    // Called on the UI thread, from the event loop (or any pump that
    // processes events), once for every later start: with the path that
    // start handed over, or an empty one when it gave none.
    using RequestHandler = std::function<void(const std::string& path)>;
    // Called the same way for every step a later process sends (sendStep),
    // with its word.
    using StepHandler = std::function<void(const std::string& step)>;

    // title names the socket and the lock; the user id is added to them.
    explicit SingleInstance(std::string_view title);
    // Closes the socket (removing its file) before the lock is let go.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Becomes the running copy, or hands path (empty: none) to the one that
    // runs. As the first copy it listens at once and onRequest serves every
    // later start; it still answers First when the socket could not be made
    // (the program runs, but a later start will not find it). Waits up to a
    // few seconds for a copy that holds the lock but does not listen yet.
    Start start(std::string_view path, RequestHandler onRequest);

    // Serves the steps sent to the running copy; set before or after start.
    void setStepHandler(StepHandler onStep);

    // Sends a step (a word of at most a few bytes, no NUL) to the copy that
    // runs for title and this user, without becoming a copy itself. False
    // when none answers.
    static bool sendStep(std::string_view title, std::string_view step);

    // The socket's full name (for tests and diagnostics).
    const std::string& serverName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
