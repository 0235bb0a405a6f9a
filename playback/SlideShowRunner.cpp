#include "playback/SlideShowRunner.h"

#include <random>
#include <string_view>

#include "base/MessageText.h"
#include "platform/Cursor.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "playback/ShowFile.h"
#include "playback/SlideCaption.h"
#include "show/SlideShowFormat.h"

namespace {

constexpr std::string_view kBadLineFormat = "%s\n\nError reading slide show file line %d: %s";
constexpr std::string_view kBlankLineWords = "blank line.";
constexpr std::string_view kMissingPictureFormat = "%s\n\nError opening image file %s on line %d.";
constexpr std::string_view kBadPictureFormat = "%s\n\nError in image file %s on line %d.";
constexpr std::string_view kContinueQuestion = "\n\nContinue slide show?";
constexpr std::string_view kReadErrorFormat = "%s\n\nSlide show file read error line %d!";

} // namespace

SlideShowRunner::SlideShowRunner(ShowState& state, ShowStartSettings& settings, ShowHost& host,
    Caption& caption, SlidePresenter& presenter, const platform::Platform& services)
    : state_(state)
    , settings_(settings)
    , host_(host)
    , caption_(caption)
    , presenter_(presenter)
    , services_(services)
    , screen_(services.display, presenter, caption, state.options.captionSize)
    , timer_(state, services.pump, services.light, caption, screen_)
    , shuffle_(std::random_device {}())
    , decodeWatch_(state, services.pump)
{
    presenter_.watchDecodes(&decodeWatch_);
}

SlideShowRunner::~SlideShowRunner()
{
    presenter_.watchDecodes(nullptr);
}

bool SlideShowRunner::runSlideShow()
{
    // During the final hold running is already clear, yet the show is still
    // on the stack: a Start then must not nest a second show inside it.
    if (state_.running || inProgress_)
        return false;
    settings_.pullSettings();
    if (!settings_.switchShowFile())
        return false;
    return play(state_.file.showPath.str(), state_.file.isDistribution != 0);
}

bool SlideShowRunner::runListShow(const std::string& listPath, std::function<void()> rereadSources)
{
    if (state_.running || inProgress_)
        return false;
    settings_.pullSettings();
    // The show's messages name the file it plays; the current file is the
    // panel's again afterwards.
    const SlideShowFile current = state_.file;
    state_.file.showPath = listPath;
    state_.file.isDistribution = 0;
    rereadSources_ = std::move(rereadSources);
    const bool played = play(listPath, false);
    rereadSources_ = nullptr;
    state_.file = current;
    return played;
}

void SlideShowRunner::remoteStep(RemoteStep step)
{
    if (inProgress_)
        timer_.remoteStep(step);
}

bool SlideShowRunner::play(const std::string& path, bool isDistribution)
{
    ShowFile file(path, state_.options.shuffle ? &shuffle_ : nullptr);
    if (!file.isOpen())
        return false;
    shuffle_.forget();
    state_.file.isDistribution = isDistribution ? 1 : 0;
    inProgress_ = true;
    // The show's keys are captured from here to its end, not only while a
    // wait runs: keys typed while a picture decodes or left unread by a wait
    // stay queued, in order, for the next wait. Message boxes suspend the
    // capture for their own keys.
    const platform::PumpScope showKeys(services_.pump);
    screen_.choose(host_.mainWindowFrame());
    presenter_.usePictureOptions(state_.options);
    resetFlags();
    // The backdrop takes the keyboard before the main window lets it go: the
    // keys typed while the first picture is decoded reach the show.
    screen_.beginPresentation();
    host_.hideMainWindow();
    services_.screenSaver.inhibit();
    file.countLines();
    platform::hideCursorUntilHidden(services_.cursor);
    playPasses(file);
    endShow(file);
    inProgress_ = false;
    return true;
}

void SlideShowRunner::requestStop()
{
    if (inProgress_)
        timer_.requestStop();
}

void SlideShowRunner::resetFlags()
{
    state_.goBack = 0;
    state_.waitArmed = 0; // the first slide is shown without waiting
    state_.running = 1;
    state_.paused = 0;
    timer_.beginShow();
    constexpr std::uint32_t kMsPerSecond = 1000;
    decodeWatch_.setBudgetMs(std::uint32_t(state_.options.decodeLimit) * kMsPerSecond);
}

void SlideShowRunner::playPasses(ShowFile& file)
{
    PassEnd next = PassEnd::NextPass;
    while (state_.running && next != PassEnd::ShowOver) {
        if (next == PassEnd::NextPass)
            file.beginPass(state_.file.isDistribution != 0);
        walkPictureLines(file);
        next = endPass(file);
    }
}

// A line read after the show was stopped is not processed.
void SlideShowRunner::walkPictureLines(ShowFile& file)
{
    if (!file.readLine())
        return;
    do {
        if (!state_.running)
            return;
        processLine(file);
    } while (file.readLine());
}

void SlideShowRunner::processLine(ShowFile& file)
{
    const showformat::PictureLineKind kind = showformat::pictureLineKind(file.line().size());
    if (kind != showformat::PictureLineKind::Picture) {
        askAboutBadLine(file, kind == showformat::PictureLineKind::Blank);
        return;
    }
    const showformat::PictureResolution picture
        = showformat::resolvePicturePath(showformat::picturePath(file.line()));
    if (!picture.found) {
        askAboutPicture(file, kMissingPictureFormat, picture.path);
        return;
    }
    if (!presenter_.loadPicture(picture.path.c_str())) {
        // A stop that outran the decode ends the show without a question.
        if (state_.running)
            askAboutPicture(file, kBadPictureFormat, picture.path);
        return;
    }
    // The caption shows the path that opened: after the fallback, the bare name.
    timer_.waitAndShow(captionFor(picture.path, file));
    if (state_.goBack) {
        presenter_.stepBack();
        file.stepBack();
    } else {
        file.nextLine();
    }
}

std::string SlideShowRunner::captionFor(const std::string& path, const ShowFile& file) const
{
    const CaptionParts parts = state_.options.captionParts;
    SlideFacts facts { path, file.picturePosition(), file.pictureLines(), {} };
    if (parts & kCaptionDate)
        facts.dateTaken = dateTakenText(path.c_str());
    return captionText(parts, facts);
}

// The line stands in the question as it was read, its line end included.
void SlideShowRunner::askAboutBadLine(ShowFile& file, bool blank)
{
    std::string message
        = fillMessage(kBadLineFormat, { state_.file.showPath.str(), file.lineNumber(), file.line() });
    if (blank)
        message += kBlankLineWords;
    askToContinue(file, std::move(message));
}

void SlideShowRunner::askAboutPicture(ShowFile& file, std::string_view format, const std::string& path)
{
    askToContinue(file, fillMessage(format, { state_.file.showPath.str(), path, file.lineNumber() }));
}

// The cursor is visible while the question is up. Yes goes on with the next
// line; any other answer ends the show, the cursor left visible.
void SlideShowRunner::askToContinue(ShowFile& file, std::string message)
{
    platform::showCursorUntilVisible(services_.cursor);
    message += kContinueQuestion;
    if (services_.boxes.messageBox(message, platform::mb::kYesNoStop) != platform::mb::kAnswerYes) {
        state_.running = 0;
        return;
    }
    file.nextLine();
    platform::hideCursorUntilHidden(services_.cursor);
}

SlideShowRunner::PassEnd SlideShowRunner::endPass(ShowFile& file)
{
    if (!state_.running)
        return PassEnd::ShowOver;
    if (state_.settings.loop && state_.options.reread)
        return readShowAgain(file);
    if (file.readFailedInPass()) {
        reportReadError(file);
        return PassEnd::ShowOver;
    }
    if (!state_.settings.loop)
        return holdLastSlide(file);
    // waitArmed stays set: the first slide of the next pass waits its delay.
    return PassEnd::NextPass;
}

// Without loop the last slide stays for the rest of its delay, the keys
// active. Backspace in that time steps back and the show goes on from there.
SlideShowRunner::PassEnd SlideShowRunner::holdLastSlide(ShowFile& file)
{
    state_.running = 0;
    timer_.waitAndShow(file.line());
    if (!state_.goBack || timer_.stopRequested())
        return PassEnd::ShowOver;
    state_.running = 1;
    presenter_.stepBack();
    file.stepBack();
    return PassEnd::SamePass;
}

// Pictures added, removed or replaced since the pass began play from the
// next. A show with no picture line now (emptied, vanished, unreadable)
// waits a delay at a time, its keys active, and looks again.
SlideShowRunner::PassEnd SlideShowRunner::readShowAgain(ShowFile& file)
{
    const bool isDistribution = state_.file.isDistribution != 0;
    while (state_.running) {
        if (rereadSources_)
            rereadSources_();
        if (file.reopen(state_.file.showPath.str())) {
            file.countLines();
            shuffle_.forget();
            file.beginPass(isDistribution);
            if (file.hasPictureLines())
                return PassEnd::PassBegun;
        }
        timer_.idleOneDelay();
    }
    return PassEnd::ShowOver;
}

void SlideShowRunner::reportReadError(const ShowFile& file)
{
    platform::showCursorUntilVisible(services_.cursor);
    services_.boxes.messageBox(
        fillMessage(kReadErrorFormat, { state_.file.showPath.str(), file.lineNumber() }),
        platform::mb::kOkStop);
    state_.running = 0;
}

void SlideShowRunner::endShow(ShowFile& file)
{
    if (state_.paused) {
        services_.light.pressScrollLock();
        caption_.setColour(kCaptionLightGrey);
    }
    platform::showCursorUntilVisible(services_.cursor);
    presenter_.endPresentation();
    services_.screenSaver.release();
    caption_.hideWindow();
    file.close();
    host_.restoreMainWindow();
}
