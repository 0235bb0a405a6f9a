#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

// Scripted stand-ins for every platform service, for tests: a virtual clock,
// messages that arrive at given ticks, scripted answers, and a record of the
// calls made. Nothing here sleeps or touches a display.
namespace platform::scripted {

// A virtual tick count and a queue fed by scripted arrivals.
//
// waitForInput(timeout, mask) returns Input at once when a message of an
// admitted class is already queued and unseen; otherwise it moves the clock to
// the arrival of the next scripted message whose class the mask admits (queueing
// every message that has arrived by then) or by the whole time-out, whichever
// comes first. Messages of classes the mask does not admit still enter the
// queue when their time comes, but do not end the wait.
class ScriptedEventPump : public EventPump {
public:
    struct WaitCall {
        std::uint32_t startTick;
        std::uint32_t timeoutMs;
        std::uint32_t wakeMask;
        WaitResult result;
        std::uint32_t endTick;
    };

    std::uint32_t tickCount() override { return now_; }
    WaitResult waitForInput(std::uint32_t timeoutMs, std::uint32_t wakeMask) override;
    // With a descriptor (another process at work): waits for it in real time,
    // up to the time-out in real milliseconds, the virtual clock still; Input
    // when it answered. Without one (-1) it waits as waitForInput for new
    // arrivals only: script a posted message for the moment a stand-in
    // decode ends.
    WaitResult waitForInputOrReadable(std::uint32_t timeoutMs, std::uint32_t wakeMask, int fd) override;
    bool peekMessage(Message& message) override;
    bool findQueued(bool (*matches)(const Message&), Message& found) override;
    bool removeQueued(bool (*matches)(const Message&)) override;
    void translateMessage(const Message& message) override;
    void dispatchMessage(const Message& message) override;
    void beginPump() override { ++pumpDepth_; }
    void endPump() override { --pumpDepth_; }
    bool pumpActive() const override { return pumpDepth_ > 0; }

    // The clock.
    // Sets the tick count (arrivals already scripted keep their distance from now).
    void setTick(std::uint32_t tick) { now_ = tick; }
    // Moves the clock forward (a decode taking time, say) and queues what arrives.
    void advance(std::uint32_t ms);

    // Scripts a message to arrive at a tick, taken as the next time the 32-bit
    // tick count reaches that value (so a tick past a wrap is in the future). Its wake class follows
    // from its kind (keys kKey, mouse moves kMouseMove, buttons kMouseButton,
    // anything else kPosted).
    void arriveAt(std::uint32_t tick, Message message);
    // Convenience: a key press at a tick, as a key-down carrying its character.
    void keyAt(std::uint32_t tick, std::uint32_t virtualKey, std::uint32_t character = 0);
    // Convenience: a character message alone at a tick (as translation makes it).
    void charAt(std::uint32_t tick, std::uint32_t character);
    void mouseMoveAt(std::uint32_t tick);

    // Makes the next wait fail (WAIT_FAILED) instead of sleeping.
    void failNextWait() { failNext_ = true; }

    // Called for every dispatched message (after it is recorded).
    std::function<void(const Message&)> onDispatch;
    // Called at the start of every wait, with the pump's tick; lets a test act
    // (post a close request, say) while a pump is running.
    std::function<void(std::uint32_t)> onWait;

    const std::vector<WaitCall>& waits() const { return waits_; }
    const std::vector<Message>& dispatched() const { return dispatched_; }
    std::size_t queuedCount() const { return queue_.size(); }

    static std::uint32_t wakeClassOf(const Message& message);

private:
    void deliverArrivedBy(std::uint64_t when);
    bool hasUnseenAdmitted(std::uint32_t wakeMask) const;

    std::uint32_t now_ = 0;
    std::uint64_t elapsed_ = 0; // virtual time since the start, never wraps
    int pumpDepth_ = 0;
    bool failNext_ = false;
    std::multimap<std::uint64_t, Message> future_; // by arrival (ticks, 64-bit: no wrap)
    std::deque<Message> queue_;
    std::size_t unseen_ = 0; // messages queued since the queue was last examined
    std::vector<WaitCall> waits_;
    std::vector<Message> dispatched_;
};

class ScriptedCursor : public CursorControl {
public:
    int showCursor(bool show) override;
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    const std::vector<bool>& calls() const { return calls_; }

private:
    int count_ = 0;
    std::vector<bool> calls_;
};

class ScriptedKeyboardLight : public KeyboardLight {
public:
    void pressScrollLock() override { ++presses_; }
    int presses() const { return presses_; }
    bool lit() const { return presses_ % 2 == 1; }

private:
    int presses_ = 0;
};

// A screen at that place (logical pixels), its device pixels the logical
// size times the ratio.
Screen makeScreen(int id, const Rect& geometry, double pixelRatio = 1.0, int depth = 32);

// Screens given by the test; one 1920 x 1080 screen of 32 bits unless told
// otherwise. The capabilities are the primary's (the first screen's).
class ScriptedDisplay : public Display {
public:
    ScriptedDisplay(int width = 1920, int height = 1080, int bitsPerPixel = 32)
        : screens_ { makeScreen(1, { 0, 0, width, height }, 1.0, bitsPerPixel) }
    { }
    // The primary's logical size; its device pixels follow at its ratio.
    void setSize(int width, int height);
    void setDepth(int bitsPerPixel, int planes = 1);
    // The primary first; must not be empty.
    void setScreens(std::vector<Screen> screens) { screens_ = std::move(screens); }
    // Unplugs a screen; when it was the primary, the next one becomes primary.
    void removeScreen(int id);

    int bitsPerPixel() const override { return screens_.front().depth / planes_; }
    int planes() const override { return planes_; }
    bool hasPaletteCapability() const override { return screens_.front().depth <= 8; }
    int paletteSize() const override { return hasPaletteCapability() ? 1 << screens_.front().depth : 0; }
    int numColors() const override;
    Rect desktopRect() const override;
    std::vector<Screen> screens() const override { return screens_; }
    // The profile colourProfile gives for that screen; empty forgets it.
    void setColourProfile(int screenId, std::vector<std::uint8_t> icc)
    {
        profiles_[screenId] = std::move(icc);
    }
    std::vector<std::uint8_t> colourProfile(int screenId) const override;

private:
    std::vector<Screen> screens_;
    int planes_ = 1;
    std::map<int, std::vector<std::uint8_t>> profiles_;
};

// Answers message boxes from a script, in order. A box for which no answer was
// scripted is a test failure (and is answered No).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        std::string text;
        unsigned flags;
    };

    int messageBox(const std::string& text, unsigned flags) override;

    void answer(int answer) { answers_.push_back(answer); }
    void answerOk() { answer(mb::kAnswerOk); }
    void answerYes() { answer(mb::kAnswerYes); }
    void answerNo() { answer(mb::kAnswerNo); }

    // Called while each box is up (after it is recorded), before its answer:
    // lets a test look at the state behind a modal box (the cursor, say).
    std::function<void(const Shown&)> onShow;

    const std::vector<Shown>& shown() const { return shown_; }
    std::size_t unansweredScript() const { return answers_.size(); }
    void clear() { shown_.clear(), answers_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<Shown> shown_;
};

// An in-memory profile store.
class ScriptedProfileStore : public ProfileStore {
public:
    int readInt(std::string_view section, std::string_view key, int defaultValue) override;
    std::string readString(
        std::string_view section, std::string_view key, std::string_view defaultValue) override;
    void writeInt(std::string_view section, std::string_view key, int value) override;
    void writeString(std::string_view section, std::string_view key, std::string_view value) override;

    // The stored text of a value (integers as decimal text), if any.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool empty() const { return values_.empty(); }
    std::size_t writes() const { return writes_; }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
    std::size_t writes_ = 0;
};

class ScriptedFileDialog : public FileDialog {
public:
    std::optional<std::string> getOpenFileName() override;
    void answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
    int opened() const { return opened_; }

private:
    std::deque<std::optional<std::string>> answers_;
    int opened_ = 0;
};

// Records the holds on the screen saver: each call in order, and whether a
// hold is in force (holds do not nest, as on the platform).
class ScriptedScreenSaver : public ScreenSaver {
public:
    enum class Call { Inhibit, Release };

    void inhibit() override;
    void release() override;

    // Called at every call, after it is recorded: lets a test note when it
    // came, next to the other services' records.
    std::function<void(Call)> onCall;

    const std::vector<Call>& calls() const { return calls_; }
    bool held() const { return held_; }

private:
    std::vector<Call> calls_;
    bool held_ = false;
};

// Every scripted service in one object, with the Platform record over them.
struct ScriptedPlatform {
    ScriptedEventPump pump;
    ScriptedCursor cursor;
    ScriptedKeyboardLight light;
    ScriptedDisplay display;
    ScriptedMessageBoxes boxes;
    ScriptedProfileStore profile;
    ScriptedFileDialog fileDialog;
    ScriptedScreenSaver screenSaver;

    Platform services() { return { pump, cursor, light, display, boxes, profile, fileDialog, screenSaver }; }
};

} // namespace platform::scripted
