/*
 * Plays the platform's part in memory. The pump keeps a 32-bit tick that may wrap and a 64-bit
 * elapsed time that orders scripted arrivals; advance() moves both. Messages pass from future_ to
 * the back of queue_ when elapsed time reaches them, and unseen_ counts those at the back not yet
 * examined, which decides whether a wait ends at once. Message boxes and the file dialog take
 * their answers from the front of a script, and the box and screen-saver calls are recorded before
 * the test's callback runs.
 */
#include "platform/scripted/ScriptedPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <poll.h>

namespace platform::scripted {

std::uint32_t ScriptedEventPump::wakeClassOf(const Message& message)
{
    switch (message.kind) {
    case kKeyDown:
    case kKeyUp:
    case kChar:
    case kSysKeyDown:
    case kSysKeyUp:
        return wake::kKey;
    case kMouseMove:
        return wake::kMouseMove;
    case kMouseButton:
        return wake::kMouseButton;
    default:
        return wake::kPosted;
    }
}

void ScriptedEventPump::arriveAt(std::uint32_t tick, Message message)
{
    // Unsigned subtraction carries over the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms ahead.
    // A tick just behind now_ therefore lands almost a full 32-bit cycle later.
    const std::uint32_t ahead = tick - now_;
    future_.emplace(elapsed_ + ahead, message);
}

void ScriptedEventPump::keyAt(std::uint32_t tick, std::uint32_t virtualKey, std::uint32_t character)
{
    arriveAt(tick, Message { kKeyDown, virtualKey, character });
}

void ScriptedEventPump::charAt(std::uint32_t tick, std::uint32_t character)
{
    arriveAt(tick, Message { kChar, character, 0 });
}

void ScriptedEventPump::mouseMoveAt(std::uint32_t tick)
{
    arriveAt(tick, Message { kMouseMove, 0, 0 });
}

void ScriptedEventPump::deliverArrivedBy(std::uint64_t when)
{
    // The multimap is sorted by time and keeps insertion order for equal times, so messages
    // scripted for the same tick are queued in the order they were scripted.
    while (!future_.empty() && future_.begin()->first <= when) {
        queue_.push_back(future_.begin()->second);
        ++unseen_;
        future_.erase(future_.begin());
    }
}

void ScriptedEventPump::advance(std::uint32_t ms)
{
    elapsed_ += ms;
    now_ += ms;
    deliverArrivedBy(elapsed_);
}

bool ScriptedEventPump::hasUnseenAdmitted(std::uint32_t wakeMask) const
{
    // Arrivals join at the back, so the unseen messages are the last unseen_ entries.
    const auto firstUnseen = queue_.end() - static_cast<std::ptrdiff_t>(unseen_);
    return std::any_of(
        firstUnseen, queue_.end(), [&](const Message& m) { return (wakeClassOf(m) & wakeMask) != 0; });
}

WaitResult ScriptedEventPump::waitForInput(std::uint32_t timeoutMs, std::uint32_t wakeMask)
{
    // Comes before the delivery below, so a message the callback scripts for the current tick can
    // still end this wait.
    if (onWait)
        onWait(now_);
    WaitCall call { now_, timeoutMs, wakeMask, WaitResult::TimedOut, now_ };
    deliverArrivedBy(elapsed_);
    if (failNext_) {
        failNext_ = false;
        call.result = WaitResult::Failed;
    } else if (hasUnseenAdmitted(wakeMask)) {
        call.result = WaitResult::Input;
    } else {
        // Kept in 64 bits so that a long time-out cannot wrap. An arrival exactly on the deadline
        // counts as input.
        const std::uint64_t deadline = elapsed_ + timeoutMs;
        auto admitted = std::find_if(future_.begin(), future_.end(),
            [&](const auto& entry) { return (wakeClassOf(entry.second) & wakeMask) != 0; });
        if (admitted != future_.end() && admitted->first <= deadline) {
            // With a key-only mask, a 100 ms time-out, a mouse move 20 ms ahead and a key 50 ms
            // ahead, the clock moves 50 ms and both messages are queued.
            advance(static_cast<std::uint32_t>(admitted->first - elapsed_));
            call.result = WaitResult::Input;
        } else {
            advance(timeoutMs);
        }
    }
    // A wait marks the whole queue as seen, whatever its result: a message left there will not end
    // the next waitForInput().
    unseen_ = 0;
    call.endTick = now_;
    waits_.push_back(call);
    return call.result;
}

WaitResult ScriptedEventPump::waitForInputOrReadable(std::uint32_t timeoutMs, std::uint32_t wakeMask, int fd)
{
    // A real descriptor is another process at work in real time: waited for
    // in real time, the virtual clock standing still, and moved on by the
    // whole time-out only when it never answers.
    pollfd readable { fd, POLLIN, 0 };
    if (fd >= 0) {
        // The cap keeps the conversion to int from going negative, which poll would take as
        // waiting without limit. An error from poll counts as no answer.
        const bool answered
            = poll(&readable, 1, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1u << 30))) > 0;
        const WaitResult result = answered ? WaitResult::Input : WaitResult::TimedOut;
        if (!answered)
            advance(timeoutMs);
        waits_.push_back(WaitCall { now_, timeoutMs, wakeMask, result, now_ });
        return result;
    }
    // Woken only by what arrives now; everything stays unseen for the next
    // waitForInput.
    const std::size_t seen = queue_.size() - unseen_;
    // Hides the waiting messages from the call below, then the count is rebuilt from the total.
    // With 5 queued and 2 unseen, seen is 3; one arrival makes 6 queued, so 3 are unseen
    // afterwards.
    unseen_ = 0;
    const WaitResult result = waitForInput(timeoutMs, wakeMask);
    unseen_ = queue_.size() - seen;
    return result;
}

bool ScriptedEventPump::findQueued(bool (*matches)(const Message&), Message& found)
{
    // Brings in messages scripted for the present tick. The match is copied and stays queued, and
    // unseen_ is left alone, so looking here does not stop a later wait from ending at once.
    deliverArrivedBy(elapsed_);
    const auto first = std::find_if(queue_.begin(), queue_.end(), matches);
    if (first == queue_.end())
        return false;
    found = *first;
    return true;
}

bool ScriptedEventPump::removeQueued(bool (*matches)(const Message&))
{
    deliverArrivedBy(elapsed_);
    const auto found = std::find_if(queue_.begin(), queue_.end(), matches);
    if (found == queue_.end())
        return false;
    // The distance to the end tells whether the message is unseen: with 5 queued and 2 unseen,
    // index 3 is 2 from the end and counts, index 2 is 3 away and does not.
    if (queue_.end() - found <= static_cast<std::ptrdiff_t>(unseen_))
        --unseen_;
    queue_.erase(found);
    return true;
}

bool ScriptedEventPump::peekMessage(Message& message)
{
    // Looking at the queue marks everything in it as seen, not just the message taken.
    unseen_ = 0;
    if (queue_.empty())
        return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

void ScriptedEventPump::translateMessage(const Message& message)
{
    // Goes to the front so the character is read before messages that were queued behind its key.
    // As unseen_ counts from the back, it needs no change and the character is not taken for a new
    // arrival.
    if (message.kind == kKeyDown && message.character != 0)
        queue_.push_front(Message { kChar, message.character, 0 });
}

void ScriptedEventPump::dispatchMessage(const Message& message)
{
    dispatched_.push_back(message);
    if (onDispatch)
        onDispatch(message);
}

int ScriptedCursor::showCursor(bool show)
{
    calls_.push_back(show);
    count_ += show ? 1 : -1;
    return count_;
}

Screen makeScreen(int id, const Rect& geometry, double pixelRatio, int depth)
{
    // Halves round away from zero: 1366 x 768 at 1.25 gives 1708 x 960 device pixels.
    return { id, geometry,
        { int(std::lround(geometry.width() * pixelRatio)), int(std::lround(geometry.height() * pixelRatio)) },
        pixelRatio, depth };
}

void ScriptedDisplay::setSize(int width, int height)
{
    Screen& primary = screens_.front();
    // Rebuilt rather than edited, so the device pixels are worked out again from the new size; id,
    // position, ratio and depth carry over.
    primary = makeScreen(primary.id,
        { primary.geometry.left, primary.geometry.top, primary.geometry.left + width,
            primary.geometry.top + height },
        primary.pixelRatio, primary.depth);
}

void ScriptedDisplay::setDepth(int bitsPerPixel, int planes)
{
    planes_ = planes;
    // The screen stores the total depth and bitsPerPixel() divides it again: 1 bit on 4 planes is
    // stored as 4, read back as 1, and gives 16 colours.
    screens_.front().depth = bitsPerPixel * planes;
}

void ScriptedDisplay::removeScreen(int id)
{
    std::erase_if(screens_, [id](const Screen& screen) { return screen.id == id; });
    // The capability methods read screens_.front(), so removing the last screen puts a default one
    // in its place.
    if (screens_.empty())
        screens_.push_back(Screen {});
}

std::vector<std::uint8_t> ScriptedDisplay::colourProfile(int screenId) const
{
    const auto found = profiles_.find(screenId);
    return found == profiles_.end() ? std::vector<std::uint8_t> {} : found->second;
}

int ScriptedDisplay::numColors() const
{
    const int depth = screens_.front().depth;
    // A depth of 8 gives 256; 32 gives -1, which also avoids a shift too wide for int.
    return depth <= 8 ? 1 << depth : -1;
}

Rect ScriptedDisplay::desktopRect() const
{
    const Rect& primary = screens_.front().geometry;
    // The primary's size moved to the origin: { 1920, 0, 3840, 1080 } gives { 0, 0, 1920, 1080 }.
    return { 0, 0, primary.width(), primary.height() };
}

int ScriptedMessageBoxes::messageBox(const std::string& text, unsigned flags)
{
    shown_.push_back({ text, flags });
    if (onShow)
        onShow(shown_.back());
    // Checked after onShow, so the callback can still script the answer to the box being shown.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected message box (flags " << flags << "): " << text;
        return mb::kAnswerNo;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

namespace {
std::pair<std::string, std::string> keyOf(std::string_view section, std::string_view key)
{
    return { std::string(section), std::string(key) };
}
} // namespace

int ScriptedProfileStore::readInt(std::string_view section, std::string_view key, int defaultValue)
{
    auto found = values_.find(keyOf(section, key));
    if (found == values_.end())
        return defaultValue;
    try {
        // Leading digits are enough, so "12abc" reads as 12; text without a number, or one too
        // large for int, throws and gives the default.
        return std::stoi(found->second);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

std::string ScriptedProfileStore::readString(
    std::string_view section, std::string_view key, std::string_view defaultValue)
{
    auto found = values_.find(keyOf(section, key));
    return found == values_.end() ? std::string(defaultValue) : found->second;
}

void ScriptedProfileStore::writeInt(std::string_view section, std::string_view key, int value)
{
    // Stored as text, so readString() returns "7" after 7 is written. Writing an unchanged value
    // still adds to writes_.
    values_[keyOf(section, key)] = std::to_string(value);
    ++writes_;
}

void ScriptedProfileStore::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    values_[keyOf(section, key)] = std::string(value);
    ++writes_;
}

std::optional<std::string> ScriptedProfileStore::value(std::string_view section, std::string_view key) const
{
    auto found = values_.find(keyOf(section, key));
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> ScriptedFileDialog::getOpenFileName()
{
    ++opened_;
    // An exhausted script gives the same result as a scripted empty answer, and opened_ counts
    // both.
    if (answers_.empty())
        return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void ScriptedScreenSaver::inhibit()
{
    calls_.push_back(Call::Inhibit);
    held_ = true;
    if (onCall)
        onCall(Call::Inhibit);
}

void ScriptedScreenSaver::release()
{
    calls_.push_back(Call::Release);
    // A flag, not a count: one release ends the hold however many inhibits came before it.
    held_ = false;
    if (onCall)
        onCall(Call::Release);
}

} // namespace platform::scripted
