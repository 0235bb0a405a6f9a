#include "platform/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include "platform/QtKeyMessage.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Linux lets a poll() overrun its time-out by 0.1 % (a millisecond a second),
// and Qt's dispatcher sleeps in poll(). So a wait sleeps the most of its
// time-out first, ending well before the deadline, and the last stretch in a
// short timer whose overrun is a few microseconds.
constexpr std::int64_t kLastStretchMs = 32;
constexpr std::int64_t kEarlyShare = 64; // the first stretch ends 1/64 of the time early
// QTimer takes its interval as an int: a longer time-out is slept in pieces.
constexpr std::int64_t kLongestTimerMs = std::numeric_limits<int>::max();

std::int64_t firstStretchOf(std::int64_t leftMs)
{
    return std::min(leftMs - leftMs / kEarlyShare, kLongestTimerMs);
}

// A captured key event, kept so that it can be delivered later as it came.
struct KeyOrigin {
    QPointer<QObject> receiver;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 nativeKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;

    QKeyEvent* makeEvent() const
    {
        return new QKeyEvent(type, key, modifiers, scanCode, nativeKey, nativeModifiers, text, autoRepeat);
    }
};

struct Entry {
    Message message;
    std::optional<KeyOrigin> origin; // none for a translated character
};

// Only the window system's input and posted work wake a wait. Timers,
// update requests and exposures are the program's own doing on Qt (a shown
// window is exposed, a repaint leaves an update behind): counted as input,
// they would end a wait before its time, and the first wait between slides
// would never last its floor.
std::uint32_t wakeClassOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return wake::kKey;
    case QEvent::MouseMove:
        return wake::kMouseMove;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return wake::kMouseButton;
    case QEvent::MetaCall:
        return wake::kPosted;
    default:
        return type >= QEvent::User && type <= QEvent::MaxUser ? wake::kPosted : 0;
    }
}

bool readableNow(int fd)
{
    pollfd readable { fd, POLLIN, 0 };
    return fd >= 0 && poll(&readable, 1, 0) > 0;
}

KeyOrigin originOf(QObject* receiver, const QKeyEvent& key)
{
    return KeyOrigin { receiver, key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
        key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat() };
}

// Whether a key sent to this object reaches no one: its window is hidden.
bool inHiddenWindow(const QObject* receiver)
{
    if (const auto* window = qobject_cast<const QWindow*>(receiver))
        return !window->isVisible();
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return !widget->window()->isVisible();
    return false;
}

bool visibleFocusWindow()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->isVisible();
}

} // namespace

class QtEventPump::Impl : public QObject {
public:
    Impl();

    WaitResult wait(std::uint32_t timeoutMs, std::uint32_t mask);
    WaitResult waitBeside(std::uint32_t timeoutMs, std::uint32_t mask, int fd);
    bool peek(Message& message);
    bool find(bool (*matches)(const Message&), Message& found);
    bool remove(bool (*matches)(const Message&));
    void translate(const Message& message);
    void dispatch(const Message& message);
    void begin();
    void end();
    bool active() const { return pumpDepth_ > 0; }
    void suspend();
    void resume() { suspendDepth_ = std::max(0, suspendDepth_ - 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One sleeping waitForInput (they nest when a handler run from a wait waits).
    struct Sleep {
        std::uint32_t mask;
        QEventLoop* loop;
        bool woken = false;
    };

    bool capturing() const { return pumpDepth_ > 0 && suspendDepth_ == 0 && !redelivering_; }
    bool capture(QObject* watched, QKeyEvent* key);
    void arrive(std::uint32_t wakeClass);
    void deliverPending();
    WaitResult sleep(Clock::time_point deadline, std::uint32_t mask, int fd);
    void sleepUntilWokenOrFired(QEventLoop& loop, const bool& woken, const bool& fired);
    bool holdForFocus(QObject* watched, QKeyEvent* key);
    void forwardLeftoverKeys();
    void deliverAwaiting();

    std::deque<Entry> queue_;
    // From the outermost pump's end until a window takes the keyboard: the
    // keys it left and those typed at its window since, not yet posted.
    bool awaitingFocus_ = false;
    std::deque<Entry> awaitingKeys_;
    std::optional<Entry> lastPeeked_; // the message dispatchMessage may deliver
    std::uint32_t unseen_ = 0; // wake classes arrived since the queue was examined
    std::vector<Sleep*> sleeps_;
    int pumpDepth_ = 0;
    int suspendDepth_ = 0;
    int processingDepth_ = 0; // inside this pump's own event processing
    bool redelivering_ = false;
};

QtEventPump::Impl::Impl()
{
    QCoreApplication::instance()->installEventFilter(this);
    // Queued: the window's widgets take their focus after the window has.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && awaitingFocus_)
            QMetaObject::invokeMethod(
                this, [this] { deliverAwaiting(); }, Qt::QueuedConnection);
    });
}

bool QtEventPump::Impl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && (capturing() || redelivering_)) {
        // Accepting the override keeps the key from the shortcut map: the
        // program's pumps translate no accelerators.
        event->accept();
        return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && capturing())
        return capture(watched, static_cast<QKeyEvent*>(event));
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && awaitingFocus_)
        return holdForFocus(watched, static_cast<QKeyEvent*>(event));
    if (processingDepth_ > 0) {
        const std::uint32_t wakeClass = wakeClassOf(type);
        if (wakeClass != 0)
            arrive(wakeClass);
    }
    return false;
}

bool QtEventPump::Impl::capture(QObject* watched, QKeyEvent* key)
{
    key->accept();
    // A window system repeats a held key as press and release pairs; the
    // program expects repeated key-downs alone.
    if (key->type() == QEvent::KeyRelease && key->isAutoRepeat())
        return true;
    queue_.push_back(Entry { keyMessageOf(*key), originOf(watched, *key) });
    arrive(wake::kKey);
    return true;
}

// Keys the window system still sends to the window a pump read keys for,
// after that window has gone, were typed before the next window took the
// keyboard: they wait for it with the keys the pump left.
bool QtEventPump::Impl::holdForFocus(QObject* watched, QKeyEvent* key)
{
    if (!inHiddenWindow(watched))
        return false;
    key->accept();
    awaitingKeys_.push_back(Entry { keyMessageOf(*key), originOf(watched, *key) });
    return true;
}

void QtEventPump::Impl::arrive(std::uint32_t wakeClass)
{
    unseen_ |= wakeClass;
    if (sleeps_.empty())
        return;
    Sleep& sleep = *sleeps_.back();
    if ((wakeClass & sleep.mask) != 0 && !sleep.woken) {
        sleep.woken = true;
        sleep.loop->quit();
    }
}

void QtEventPump::Impl::deliverPending()
{
    QScopedValueRollback depth(processingDepth_, processingDepth_ + 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

WaitResult QtEventPump::Impl::wait(std::uint32_t timeoutMs, std::uint32_t mask)
{
    // Counted from the call: the time the pending events take to deliver is
    // part of the time-out, not added to it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    deliverPending();
    const WaitResult result = (unseen_ & mask) != 0 ? WaitResult::Input : sleep(deadline, mask, -1);
    unseen_ = 0;
    return result;
}

// Input that arrives while a decode is awaited belongs to the show's next
// wait: it wakes this call but stays unseen for that one.
WaitResult QtEventPump::Impl::waitBeside(std::uint32_t timeoutMs, std::uint32_t mask, int fd)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::uint32_t earlier = std::exchange(unseen_, 0);
    deliverPending();
    const bool ready = (unseen_ & mask) != 0 || readableNow(fd);
    const WaitResult result = ready ? WaitResult::Input : sleep(deadline, mask, fd);
    unseen_ |= earlier;
    return result;
}

WaitResult QtEventPump::Impl::sleep(Clock::time_point deadline, std::uint32_t mask, int fd)
{
    QEventLoop loop;
    QTimer timer;
    // Coarse timers may fire up to 5 % late; the deadline is the point.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        fired = true;
        loop.quit();
    });
    Sleep sleep { mask, &loop };
    std::optional<QSocketNotifier> readable;
    if (fd >= 0) {
        readable.emplace(fd, QSocketNotifier::Read);
        QObject::connect(&*readable, &QSocketNotifier::activated, &loop, [&] {
            readable->setEnabled(false);
            sleep.woken = true;
            loop.quit();
        });
    }
    sleeps_.push_back(&sleep);
    WaitResult result = WaitResult::TimedOut;
    for (bool last = false; !last && !sleep.woken;) {
        const std::int64_t leftMs
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (leftMs <= 0)
            break;
        last = leftMs <= kLastStretchMs;
        fired = false;
        timer.start(static_cast<int>(last ? leftMs : firstStretchOf(leftMs)));
        sleepUntilWokenOrFired(loop, sleep.woken, fired);
    }
    if (sleep.woken)
        result = WaitResult::Input;
    sleeps_.pop_back();
    return result;
}

void QtEventPump::Impl::sleepUntilWokenOrFired(QEventLoop& loop, const bool& woken, const bool& fired)
{
    QScopedValueRollback depth(processingDepth_, processingDepth_ + 1);
    loop.exec();
    // A loop ended from outside (the application quitting its loops) does not
    // end the wait, and a quitting application refuses new loops: sleep on in
    // the dispatcher itself.
    while (!woken && !fired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool QtEventPump::Impl::peek(Message& message)
{
    deliverPending();
    unseen_ = 0;
    lastPeeked_.reset();
    if (queue_.empty())
        return false;
    lastPeeked_ = std::move(queue_.front());
    queue_.pop_front();
    message = lastPeeked_->message;
    return true;
}

bool QtEventPump::Impl::find(bool (*matches)(const Message&), Message& found)
{
    deliverPending();
    const auto first = std::find_if(
        queue_.begin(), queue_.end(), [&](const Entry& entry) { return matches(entry.message); });
    if (first == queue_.end())
        return false;
    found = first->message;
    return true;
}

bool QtEventPump::Impl::remove(bool (*matches)(const Message&))
{
    deliverPending();
    const auto found = std::find_if(
        queue_.begin(), queue_.end(), [&](const Entry& entry) { return matches(entry.message); });
    if (found == queue_.end())
        return false;
    queue_.erase(found);
    return true;
}

void QtEventPump::Impl::translate(const Message& message)
{
    if (message.kind == kKeyDown && message.character != 0)
        queue_.push_front(Entry { Message { kChar, message.character, 0 }, std::nullopt });
}

void QtEventPump::Impl::dispatch(const Message& message)
{
    if (!lastPeeked_ || !lastPeeked_->origin || lastPeeked_->message.kind != message.kind
        || lastPeeked_->message.code != message.code)
        return;
    const KeyOrigin origin = std::move(*lastPeeked_->origin);
    lastPeeked_.reset();
    if (!origin.receiver)
        return;
    std::unique_ptr<QKeyEvent> event(origin.makeEvent());
    QScopedValueRollback redelivering(redelivering_, true);
    QCoreApplication::sendEvent(origin.receiver, event.get());
}

// Keys left by an earlier pump that no window has taken yet were typed before
// this pump began: they are its first.
void QtEventPump::Impl::begin()
{
    if (pumpDepth_++ == 0 && awaitingFocus_) {
        awaitingFocus_ = false;
        if (awaitingKeys_.empty())
            return;
        queue_.insert(queue_.begin(), std::make_move_iterator(awaitingKeys_.begin()),
            std::make_move_iterator(awaitingKeys_.end()));
        awaitingKeys_.clear();
        arrive(wake::kKey);
    }
}

// Keys typed before a box or dialog came up belong to the pump, not to the
// box: what the window system already holds is taken in while capture is
// still on, and only what comes later reaches the box.
void QtEventPump::Impl::suspend()
{
    if (capturing())
        deliverPending();
    ++suspendDepth_;
}

// Keys a pump leaves unread (a wait that stopped at a stop key) go back to
// the queue it was reading from: to their widgets when it was the outermost
// pump, else to the enclosing pump's queue, where they count as arriving
// anew, as reposted keys would, so the next wait reads them at once.
void QtEventPump::Impl::end()
{
    if (pumpDepth_ == 0)
        return;
    // Keys the window system already holds were typed while the pump ran
    // (right after a stop key, say): they are taken in while capture is on.
    if (pumpDepth_ == 1 && capturing())
        deliverPending();
    if (--pumpDepth_ == 0)
        forwardLeftoverKeys();
    else if (!queue_.empty())
        arrive(wake::kKey);
}

// The main loop hands a key to the focus widget of the window that has the
// keyboard, and its shortcuts see it first. A pump ends as the window it read
// keys for goes away (the show's backdrop); until the next window takes the
// keyboard (the main window coming back, however long its window manager
// takes), the keys the pump left and those still typed at the gone window
// wait for it.
void QtEventPump::Impl::forwardLeftoverKeys()
{
    lastPeeked_.reset();
    for (Entry& entry : queue_) {
        if (entry.origin)
            awaitingKeys_.push_back(std::move(entry));
    }
    queue_.clear();
    unseen_ = 0;
    awaitingFocus_ = true;
    if (visibleFocusWindow())
        deliverAwaiting();
}

// Posted, not sent: a key that starts a show (S) is delivered first, and the
// keys after it reach that show's pump, in order.
void QtEventPump::Impl::deliverAwaiting()
{
    QObject* focus = QGuiApplication::focusObject();
    if (!focus || !visibleFocusWindow())
        return;
    awaitingFocus_ = false;
    for (const Entry& entry : awaitingKeys_)
        QCoreApplication::postEvent(focus, entry.origin->makeEvent());
    awaitingKeys_.clear();
}

QtEventPump::QtEventPump()
    : impl_(std::make_unique<Impl>())
{ }

QtEventPump::~QtEventPump() = default;

std::uint32_t QtEventPump::tickCount()
{
    using namespace std::chrono;
    const auto sinceStart = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(sinceStart.count());
}

WaitResult QtEventPump::waitForInput(std::uint32_t timeoutMs, std::uint32_t wakeMask)
{
    return impl_->wait(timeoutMs, wakeMask);
}

WaitResult QtEventPump::waitForInputOrReadable(std::uint32_t timeoutMs, std::uint32_t wakeMask, int fd)
{
    return impl_->waitBeside(timeoutMs, wakeMask, fd);
}

bool QtEventPump::peekMessage(Message& message)
{
    return impl_->peek(message);
}

bool QtEventPump::findQueued(bool (*matches)(const Message&), Message& found)
{
    return impl_->find(matches, found);
}

bool QtEventPump::removeQueued(bool (*matches)(const Message&))
{
    return impl_->remove(matches);
}

void QtEventPump::translateMessage(const Message& message)
{
    impl_->translate(message);
}

void QtEventPump::dispatchMessage(const Message& message)
{
    impl_->dispatch(message);
}

void QtEventPump::beginPump()
{
    impl_->begin();
}

void QtEventPump::endPump()
{
    impl_->end();
}

bool QtEventPump::pumpActive() const
{
    return impl_->active();
}

void QtEventPump::suspendCapture()
{
    impl_->suspend();
}

void QtEventPump::resumeCapture()
{
    impl_->resume();
}

} // namespace platform
