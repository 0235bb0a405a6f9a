/*
 * Bodies of the doubles that a playback drives in place of its caption, picture viewer and main
 * window. Steps go as text into one shared journal, which inOrder searches, while details go into
 * members such as shown and verdicts. A picture passes through loadPicture into loaded, where
 * showPicture and the fade methods find it until endPresentation clears it. Decoding and painting
 * move the scripted clock on, so recorded ticks depend on the decode and paint times a test sets.
 */
#include "PlaybackDoubles.h"

#include <algorithm>
#include <utility>

#include "show/SlideShowFormat.h"

namespace playback_test {

bool inOrder(const Journal& journal, const std::vector<std::string>& expected)
{
    auto at = journal.begin();
    for (const std::string& entry : expected) {
        at = std::find(at, journal.end(), entry);
        if (at == journal.end())
            return false;
        // Step past the match, so that two equal expected entries need two journal entries: { "x",
        // "x" } is not found in a journal with a single "x".
        ++at;
    }
    return true;
}

void RecordingCaption::setText(std::string_view newText)
{
    text = std::string(newText.substr(0, 259));
    // Only A to Z change, whatever the locale; bytes outside ASCII stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
}

void RecordingCaption::setColour(std::uint32_t newColour)
{
    colour = newColour;
    // Every colour other than the light grey is journalled as red; the exact value is kept in
    // colour.
    journal_.push_back(newColour == kCaptionLightGrey ? "caption grey" : "caption red");
}

void RecordingCaption::hideWindow()
{
    visible = false;
    journal_.push_back("caption hidden");
}

void RecordingCaption::fitText(const CaptionSize& textSize, const platform::Size&)
{
    fittedSize = textSize;
}

void RecordingCaption::moveAndHide(int x, int y)
{
    visible = false;
    // The entry differs from that of hideWindow, so a test looking for "caption hidden" is not
    // satisfied by a move.
    journal_.push_back("caption at " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingPresenter::presentOn(const platform::Screen& screen)
{
    screenId = screen.id;
    journal_.push_back("present on " + std::to_string(screen.id));
}

bool RecordingPresenter::loadPicture(const char* path)
{
    loads.push_back(path);
    // The flag is read and cleared in one step, so stepBack marks just the next load, even if that
    // load then fails.
    if (std::exchange(steppingBack_, false))
        steppedBackTo.push_back(path);
    journal_.push_back(std::string("load ") + path);
    // The hook runs before the decode time is looked up and before failing is checked, so it can
    // still change both for this very picture.
    if (onLoad)
        onLoad(path);
    const auto own = decodeMsOf.find(path);
    const std::uint32_t ms = own != decodeMsOf.end() ? own->second : decodeMs;
    if (decodesElsewhere && watch != nullptr) {
        if (!decodeThroughWatch(ms))
            return false;
    } else {
        pump_.advance(ms);
    }
    // A failing picture has used up its decode time by now, and loaded still names the picture
    // before it.
    if (failing.count(path) != 0)
        return false;
    loaded = path;
    return true;
}

// The decode's end is a posted message at its tick: the scripted wait
// cannot otherwise know when another process answers.
bool RecordingPresenter::decodeThroughWatch(std::uint32_t ms)
{
    const std::uint32_t start = pump_.tickCount();
    pump_.arriveAt(start + ms, platform::Message { platform::kPosted, 0, 0 });
    watch->decodeStarted();
    // The clock decides when the decode is over, not the verdict of a wait: with start 1000 and ms
    // 300 the loop goes on until tick 1300. The unsigned difference stays right when the tick
    // count wraps. With ms 0 there is no wait.
    while (pump_.tickCount() - start < ms) {
        const DecodeWatch::Verdict verdict = watch->waitFor(-1);
        if (verdict != DecodeWatch::Verdict::KeepWaiting) {
            verdicts.push_back(verdict);
            journal_.push_back("decode given up");
            return false;
        }
    }
    // A decode leaves one verdict however many waits it took: this one, or the one that gave it
    // up.
    verdicts.push_back(DecodeWatch::Verdict::KeepWaiting);
    return true;
}

void RecordingPresenter::showPicture()
{
    if (loaded.empty())
        return;
    // The tick is taken before the paint time passes: with paintMs 40 a slide begun at 5000 is
    // recorded at 5000 and the clock then reads 5040.
    shown.push_back({ loaded, pump_.tickCount(), screenId });
    journal_.push_back("show " + loaded);
    pump_.advance(paintMs);
}

// Beginning a fade paints its first frame, of share 0.
void RecordingPresenter::beginFade()
{
    if (loaded.empty())
        return;
    journal_.push_back("fade to " + loaded);
    paintFadeFrame(0);
}

void RecordingPresenter::paintFadeFrame(double share)
{
    fadeFrames.push_back({ loaded, share, pump_.tickCount() });
    pump_.advance(paintMs);
}

std::vector<double> RecordingPresenter::fadeShares() const
{
    std::vector<double> shares;
    for (const FadeFrame& frame : fadeFrames)
        shares.push_back(frame.share);
    return shares;
}

void RecordingPresenter::endPresentation()
{
    loaded.clear();
    journal_.push_back("endPresentation");
    if (onEnd)
        onEnd();
}

std::vector<std::string> RecordingPresenter::shownPaths() const
{
    std::vector<std::string> paths;
    for (const Shown& slide : shown)
        paths.push_back(slide.path);
    return paths;
}

std::vector<std::uint32_t> RecordingPresenter::shownTicks() const
{
    std::vector<std::uint32_t> ticks;
    for (const Shown& slide : shown)
        ticks.push_back(slide.tick);
    return ticks;
}

bool RecordingHost::switchShowFile()
{
    journal_.push_back("switchShowFile");
    // A refusal is journalled too, but leaves isDistribution as it was.
    if (!acceptFile)
        return false;
    const auto kind = showformat::classify(state_.file.showPath.str());
    state_.file.isDistribution = kind == showformat::FileKind::Distribution ? 1 : 0;
    return true;
}

void RecordingHost::hideMainWindow()
{
    mainWindowVisible = false;
    journal_.push_back("hideMainWindow");
}

void RecordingHost::restoreMainWindow()
{
    mainWindowVisible = true;
    ++restores;
    journal_.push_back("restoreMainWindow");
    if (onRestore)
        onRestore();
}

} // namespace playback_test
