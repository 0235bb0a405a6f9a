/*
 * Moves the show settings between profile, distribution header, panel and the shared state record,
 * and decides which show file is current. At start loadSettings fills the record, opens the file
 * and shows the result; later pullSettings and switchShowFile carry the user's edits back.
 * openShowFile classifies a file and sets isDistribution, and the header is consulted only when
 * that flag is set. Presentation options are settled again on each open, while delay, loop and
 * name display change only through separate calls.
 */
#include "show/SettingsController.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/AsciiCase.h"
#include "base/MessageText.h"
#include "platform/LineReader.h"
#include "res/PanelTemplates.h"
#include "show/DelayText.h"
#include "show/ProfileKeys.h"
#include "show/RestrictedMode.h"
#include "show/ShowOptionSources.h"
#include "show/SlideShowFormat.h"

namespace {

namespace panel = res::panel;

// What the distributor label says while the current file is not a
// distribution file (and at start, before any file has been opened).
constexpr std::string_view kDistributorPlaceholder = "(not a distribution file)";
constexpr const char* kOpenError = "%s\n\nSlide show file open error!";
constexpr const char* kNowShowing = "Now Showing";

// The absolute, lexically normal path that a show path names from the
// current directory ("./a.dst" and "sub/../a.dst" are "<cwd>/a.dst"). An
// empty path, or one whose folder cannot be worked out, stays as written.
std::string absoluteForm(std::string_view path)
{
    std::error_code error;
    const std::filesystem::path absolute = path.empty()
        ? std::filesystem::path()
        : std::filesystem::absolute(std::filesystem::path(path), error).lexically_normal();
    return absolute.empty() || error ? std::string(path) : absolute.string();
}

// Whether two show paths name the same file: the relative path stored at
// start and the absolute one the file dialog answers are one file. Names
// compare without regard to case, as the platform the files come from
// compares them.
bool sameShowFile(std::string_view a, std::string_view b)
{
    // Only names are compared, not the files: with /shows as the current directory, "a.dst" and
    // "/shows/A.DST" are the same, while a link and its differently named target are not.
    return equalIgnoringAsciiCase(absoluteForm(a), absoluteForm(b));
}

} // namespace

SettingsController::SettingsController(
    ShowState& state, platform::DialogControls& panel, platform::Platform& services)
    : state_(state)
    , panel_(panel)
    , services_(services)
{ }

void SettingsController::loadSettings(std::string_view startShowFile, bool tellOpenError)
{
    state_.running = 0;
    state_.waitArmed = 0;
    state_.file.distributorName = kDistributorPlaceholder;
    PathText path;
    if (state_.restricted) {
        // Nothing in the profile counts here; a list file leaves the defaults.
        state_.settings = ShowSettings {};
        path.assign(kRestrictedFileName);
    } else {
        platform::ProfileStore& profile = services_.profile;
        state_.settings.delay = profile.readInt(profile::kSection, profile::kDelay, profile::kDefaultDelay);
        state_.settings.loop = profile.readInt(profile::kSection, profile::kLoop, profile::kDefaultLoop);
        state_.settings.displayName
            = profile.readInt(profile::kSection, profile::kDisplayName, profile::kDefaultDisplayName);
        // A start file displaces the profile's path but not, at this point, its delay, loop and
        // name display: those stand if the file proves to be a list.
        if (startShowFile.empty())
            path = profile.readString(profile::kSection, profile::kSlideShow, profile::kDefaultSlideShow);
        else
            path.assign(startShowFile);
    }
    state_.file.showPath = path;
    // Stored only after a successful open, so a start file that does not open leaves the profile's
    // path as it was. Restricted mode stores nothing here.
    if (openShowFile(state_.file.showPath.view(), tellOpenError) && !state_.restricted
        && !startShowFile.empty())
        services_.profile.writeString(profile::kSection, profile::kSlideShow, path.view());
    if (state_.file.isDistribution)
        readFileSettings(state_.file.showPath.view());
    // Covers list files and failed opens too, where no header was read and the panel still needs
    // the values.
    pushSettings();
}

bool SettingsController::openShowFile(std::string_view path, bool tellOpenError)
{
    const std::string name(path);
    // Cleared before classifying, so for an unreadable file resolveOptions looks for no header and
    // loadSettings reads none.
    state_.file.isDistribution = 0;
    const showformat::FileKind kind = showformat::classify(name);
    if (kind == showformat::FileKind::Unreadable) {
        resolveOptions(name);
        if (tellOpenError)
            services_.boxes.messageBox(fillMessage(kOpenError, { name }), platform::mb::kOkStop);
        panel_.setControlText(panel::kDistributorLabel, state_.file.distributorName.view());
        return false;
    }
    if (kind == showformat::FileKind::Distribution) {
        state_.file.isDistribution = 1;
        state_.file.distributorName = showformat::readDistributorName(name);
    } else {
        state_.file.distributorName = kDistributorPlaceholder;
    }
    // Must follow the flag set above, which decides whether the header's options count.
    resolveOptions(name);
    panel_.setControlText(panel::kNowShowingLabel, kNowShowing);
    panel_.setControlText(panel::kPathEdit, path);
    panel_.setControlText(panel::kDistributorLabel, state_.file.distributorName.view());
    return true;
}

// Empty texts stand for a source that does not count: the profile in restricted mode, the header
// of a list file.
void SettingsController::resolveOptions(const std::string& path)
{
    const OptionTexts profile = state_.restricted ? OptionTexts {} : profileOptionTexts(services_.profile);
    const OptionTexts header = state_.file.isDistribution ? headerOptionTexts(path) : OptionTexts {};
    state_.options = resolveShowOptions(profile, header, commandLineOptions_, state_.restricted != 0);
}

void SettingsController::readFileSettings(std::string_view path)
{
    state_.settings = showformat::readHeaderSettings(std::string(path));
    pushSettings();
}

void SettingsController::pushSettings()
{
    ShowSettings& settings = state_.settings;
    // The correction is made in the record itself, not only in the panel: a delay of 1000 from a
    // header becomes 5 in both. The profile is not written here.
    if (!delaytext::inRange(settings.delay))
        settings.delay = delaytext::kFallbackDelay;
    panel_.setControlText(panel::kDelayEdit, std::to_string(settings.delay));
    panel_.setChecked(panel::kLoopCheck, settings.loop != 0);
    panel_.setChecked(panel::kDisplayNameCheck, settings.displayName != 0);
}

void SettingsController::pullSettings()
{
    ShowSettings& settings = state_.settings;
    platform::ProfileStore& profile = services_.profile;
    const PathText text(panel_.controlText(panel::kDelayEdit));
    const auto delay = delaytext::readDecimal(text.view());
    // Text that is no number and a number out of range end the same way: "abc" or "1000" turns
    // into 5, in the field as well as the record, before it is stored.
    if (delay && delaytext::inRange(*delay)) {
        settings.delay = static_cast<int>(*delay);
    } else {
        settings.delay = delaytext::kFallbackDelay;
        panel_.setControlText(panel::kDelayEdit, std::to_string(settings.delay));
    }
    profile.writeInt(profile::kSection, profile::kDelay, settings.delay);
    settings.loop = panel_.isChecked(panel::kLoopCheck) ? 1 : 0;
    profile.writeInt(profile::kSection, profile::kLoop, settings.loop);
    settings.displayName = panel_.isChecked(panel::kDisplayNameCheck) ? 1 : 0;
    profile.writeInt(profile::kSection, profile::kDisplayName, settings.displayName);
}

bool SettingsController::switchShowFile()
{
    const PathText newPath(panel_.controlText(panel::kPathEdit));
    // Worked out before showPath is overwritten below; afterwards the two would always match.
    const bool differs = !sameShowFile(newPath.view(), state_.file.showPath.view());
    // A trial open: until it succeeds neither the record nor the profile changes, so a failure
    // needs only the path field put back.
    platform::FileHandle file = platform::openRegularFile(newPath.str());
    if (!file) {
        services_.boxes.messageBox(fillMessage(kOpenError, { newPath.str() }), platform::mb::kOkStop);
        panel_.setControlText(panel::kPathEdit, state_.file.showPath.view());
        return false;
    }
    file.reset();
    state_.file.showPath = newPath;
    services_.profile.writeString(profile::kSection, profile::kSlideShow, state_.file.showPath.view());
    openShowFile(state_.file.showPath.view());
    // The same distribution file named again keeps the settings in force, so a delay the user
    // typed is not undone by the header.
    if (state_.file.isDistribution && differs)
        readFileSettings(state_.file.showPath.view());
    return true;
}
