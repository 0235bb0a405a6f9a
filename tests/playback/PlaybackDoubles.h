#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ShowState.h"
#include "picture/SlidePresenter.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "playback/Caption.h"
#include "playback/ShowHost.h"
#include "show/ShowStartSettings.h"

// Recording stand-ins for the caption bar, the slide viewer and the main
// window, as the playback drives them. Each notes its calls in a shared
// journal, so that a test can check the order of steps across them.
namespace playback_test {

using Journal = std::vector<std::string>;

// True when every entry of expected stands in journal, in this order (other
// entries may come between).
bool inOrder(const Journal& journal, const std::vector<std::string>& expected);

// The caption bar: keeps its text as the bar does (259 characters,
// lower-cased) and records what each immediate paint put on the screen.
class RecordingCaption : public Caption {
public:
    struct Paint {
        std::string text;
        std::uint32_t colour;
        bool visible;
    };

    explicit RecordingCaption(Journal& journal)
        : journal_(journal)
    { }

    void setText(std::string_view text) override;
    void setColour(std::uint32_t colour) override;
    void showWindow() override { visible = true; }
    void hideWindow() override;
    void paintNow() override { paints.push_back({ text, colour, visible }); }
    void fitText(const CaptionSize& textSize, const platform::Size& screen) override;
    platform::Size clientSize() const override { return size; }
    void moveAndHide(int x, int y) override;

    std::string text;
    std::uint32_t colour = kCaptionLightGrey;
    bool visible = false;
    platform::Size size { 600, 15 };
    CaptionSize fittedSize; // of the last fitText
    std::vector<Paint> paints;

private:
    Journal& journal_;
};

// The slide viewer: decoding takes virtual time on the scripted clock, and a
// picture can be made to fail. Records each slide put on the screen.
class RecordingPresenter : public SlidePresenter {
public:
    struct Shown {
        std::string path;
        std::uint32_t tick;
        int screenId;
    };

    RecordingPresenter(platform::scripted::ScriptedEventPump& pump, Journal& journal)
        : pump_(pump)
        , journal_(journal)
    { }

    void presentOn(const platform::Screen& screen) override;
    void usePictureOptions(const ShowOptions& options) override
    {
        pictureOptions = options;
        loadsBeforeOptions = loads.size();
    }
    bool loadPicture(const char* path) override;
    void stepBack() override { steppingBack_ = true; }
    void watchDecodes(DecodeWatch* decodeWatch) override { watch = decodeWatch; }
    void beginPresentation() override { journal_.push_back("beginPresentation"); }
    void showPicture() override;
    void beginFade() override;
    void paintFadeFrame(double share) override;
    void endPresentation() override;

    int screenId = -1; // the screen of the last presentOn; -1 before any
    std::optional<ShowOptions> pictureOptions; // the last usePictureOptions
    std::size_t loadsBeforeOptions = 0; // pictures loaded before it
    std::uint32_t decodeMs = 0; // for every picture not in decodeMsOf
    std::map<std::string, std::uint32_t> decodeMsOf;
    std::uint32_t paintMs = 0; // time a slide takes to paint
    std::set<std::string> failing; // pictures that do not decode
    std::vector<std::string> steppedBackTo; // each load announced as a step back
    // Decodes waited for through the watch, as in a helper process; the
    // watch's verdict is kept in verdicts.
    bool decodesElsewhere = false;
    DecodeWatch* watch = nullptr;
    std::vector<DecodeWatch::Verdict> verdicts;
    std::function<void(const std::string&)> onLoad; // before the decode
    std::function<void()> onEnd; // at endPresentation

    std::string loaded; // the current picture; empty when none
    std::vector<Shown> shown;
    // The frames of fades: the picture coming in, its share, the tick.
    struct FadeFrame {
        std::string path;
        double share;
        std::uint32_t tick;
    };
    std::vector<FadeFrame> fadeFrames;
    std::vector<std::string> loads;

    std::vector<std::string> shownPaths() const;
    std::vector<std::uint32_t> shownTicks() const;
    std::vector<double> fadeShares() const;

private:
    bool steppingBack_ = false;
    bool decodeThroughWatch(std::uint32_t decodeMs);

    platform::scripted::ScriptedEventPump& pump_;
    Journal& journal_;
};

// The main window and the settings it holds: switchShowFile classifies the
// current file as the real one does (the panel is not involved), or refuses
// when told to.
class RecordingHost : public ShowHost, public ShowStartSettings {
public:
    RecordingHost(ShowState& state, Journal& journal)
        : state_(state)
        , journal_(journal)
    { }

    void pullSettings() override { journal_.push_back("pullSettings"); }
    bool switchShowFile() override;
    platform::Rect mainWindowFrame() const override { return frame; }
    void hideMainWindow() override;
    void restoreMainWindow() override;

    std::function<void()> onRestore;
    bool acceptFile = true;
    platform::Rect frame { 100, 100, 400, 300 }; // on the scripted primary screen
    bool mainWindowVisible = true;
    int restores = 0;

private:
    ShowState& state_;
    Journal& journal_;
};

} // namespace playback_test
