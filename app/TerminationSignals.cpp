#include "app/TerminationSignals.h"

#include <array>
#include <csignal>

#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals { SIGTERM, SIGINT, SIGHUP };

// The write end of the pipe, for the handler; -1 when no object is alive.
volatile int signalPipe
    = -1; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): a signal handler's only way in

void onTerminationSignal(int)
{
    const char byte = 1;
    // Nothing more can be done in a handler when the pipe is full: a signal
    // already waits to be read.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
}

} // namespace

struct TerminationSignals::Impl {
    std::array<int, 2> pipe { -1, -1 };
    std::array<struct sigaction, kSignals.size()> previous {};
    std::unique_ptr<QSocketNotifier> notifier;
};

TerminationSignals::TerminationSignals(const std::function<void()>& onSignal)
    : impl_(std::make_unique<Impl>())
{
    if (::pipe2(impl_->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = impl_->pipe[1];
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->pipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [this, onSignal] {
        char bytes[16];
        while (::read(impl_->pipe[0], bytes, sizeof bytes) > 0) { }
        onSignal();
    });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < kSignals.size(); ++index)
        ::sigaction(kSignals[index], &action, &impl_->previous[index]);
}

TerminationSignals::~TerminationSignals()
{
    if (impl_->pipe[0] < 0)
        return;
    for (std::size_t index = 0; index < kSignals.size(); ++index)
        ::sigaction(kSignals[index], &impl_->previous[index], nullptr);
    signalPipe = -1;
    impl_->notifier.reset();
    ::close(impl_->pipe[0]);
    ::close(impl_->pipe[1]);
}
