#pragma once

#include <functional>

#include <pthread.h>

namespace imglib {

// A thread on a small stack, for work that needs little of it (a strip's
// decode: libjpeg keeps its buffers on the heap). A dozen at once then
// reserve a few MB of address space instead of 8 MB each (the decoder
// helper runs under an address-space limit), and the C library keeps their
// stacks for the next ones instead of unmapping and mapping them afresh with
// every picture.
class WorkThread {
public:
    // Starts `work` on a thread of its own; see started().
    explicit WorkThread(std::function<void()> work);
    // Waits for the work to end.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // False when no thread could be started: the work has not run, and the
    // caller does it.
    bool started() const { return started_; }

private:
    static void* run(void* self);

    std::function<void()> work_;
    pthread_t thread_ {};
    bool started_ = false;
};

} // namespace imglib
