/*
 * Runs SettingsController against the real ControlPanel with scripted platform services, so
 * profile, message boxes and file dialog are under the test's control. Loading takes values from
 * the profile, then from the header of the show file, and puts them in the panel. At a show start,
 * pullSettings moves the panel's values into ShowState and the profile, and switchShowFile takes
 * the typed path, checks the file and stores the path. The tests follow both ways and compare
 * panel, state, profile and messages, also for files that cannot be opened.
 */
#include "show/SettingsController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QtWidgets/QLabel>

#include <sys/stat.h>

#include "base/ShowState.h"
#include "platform/QtProfileStore.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"
#include "show/ProfileKeys.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace panel = res::panel;

// Comes after the path in the message, so an empty path leaves this text alone.
const std::string kOpenError = "\n\nSlide show file open error!";
const std::string kPlaceholder = "(not a distribution file)";

// Writes the four keys as a header and then one picture entry. The entry a.jpg need not exist, as
// these tests read the header without showing pictures. The numbers are not checked here, so
// callers can pass 7 or -3 for a flag.
std::string distribution(const std::string& name, int delay, int loop, int displayName)
{
    return "[Settings]\nname=" + name + "\ndelay=" + std::to_string(delay) + "\nloop=" + std::to_string(loop)
        + "\ndisplay name=" + std::to_string(displayName) + "\n\n[ImageFiles]\na.jpg\n";
}

// The real panel over the scripted platform, in a fresh current directory of
// its own that the test leaves again at the end.
class Settings : public testing::Test {
protected:
    // Makes the panel (restricted or full) and the controller over it.
    void makePanel(bool restricted = false)
    {
        // The state and the scripted profile are kept when a test calls this again, so a second
        // start runs over what the first one left.
        state.restricted = restricted ? 1 : 0;
        built
            = std::make_unique<ControlPanel>(restricted ? res::kRsControls : res::kExControls, sp.fileDialog);
        controller = std::make_unique<SettingsController>(state, *built, services);
        // The panel's browse handler reaches the controller through this callback. It looks the
        // controller up when called, so it uses the one in place at that time.
        built->setSwitchShowFile([this] { return controller->switchShowFile(); });
    }
    void start(bool restricted = false)
    {
        makePanel(restricted);
        controller->loadSettings();
    }

    static void write(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }
    void setProfile(const char* key, int value) { sp.profile.writeInt(profile::kSection, key, value); }
    std::optional<std::string> stored(const char* key) const
    {
        return sp.profile.value(profile::kSection, key);
    }

    std::string text(int id) const { return built->controlText(id); }
    bool checked(int id) const { return built->isChecked(id); }
    // The texts of the message boxes shown so far; each was answered OK.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : sp.boxes.shown()) {
            EXPECT_EQ(shown.flags, platform::mb::kOkStop);
            texts.push_back(shown.text);
        }
        return texts;
    }
    void expectPanel(const char* delay, bool loop, bool displayName)
    {
        // The delay is compared as text, because the box keeps what was typed: "12 seconds" stays
        // there while the state holds 12.
        EXPECT_EQ(text(panel::kDelayEdit), delay);
        EXPECT_EQ(checked(panel::kLoopCheck), loop);
        EXPECT_EQ(checked(panel::kDisplayNameCheck), displayName);
    }

    platform::scripted::ScriptedPlatform sp;
    // Members are built in this order and destroyed in reverse: the services come from sp, and the
    // controller, which is given state, panel and services, is destroyed before them.
    platform::Platform services = sp.services();
    ShowState state;
    std::unique_ptr<ControlPanel> built;
    std::unique_ptr<SettingsController> controller;

private:
    TempFolder folder_;
    // Declared after folder_ since it needs its path, and so undone first: the current directory
    // is left before the folder goes away.
    CurrentDirectory here_ { folder_.path() };
};

TEST_F(Settings, FirstStartWithoutProfileOrShowFile)
{
    sp.boxes.answerOk();
    start();
    EXPECT_EQ(messages(), std::vector<std::string> { "lumaro.dst" + kOpenError });
    expectPanel("5", true, false);
    // The path box is empty although the state keeps the default name, and a mere start writes
    // nothing to the profile.
    EXPECT_EQ(text(panel::kPathEdit), "");
    EXPECT_EQ(text(panel::kNowShowingLabel), "Now Showing");
    EXPECT_EQ(text(panel::kDistributorLabel), kPlaceholder);
    EXPECT_EQ(state.file.showPath.str(), "lumaro.dst");
    EXPECT_EQ(state.file.isDistribution, 0);
    EXPECT_TRUE(sp.profile.empty());
}

TEST_F(Settings, StartReadsTheProfileThenTheDistributionHeaderOverIt)
{
    setProfile(profile::kDelay, 12);
    setProfile(profile::kLoop, 0);
    setProfile(profile::kDisplayName, 1);
    sp.boxes.answerOk();
    start(); // no lumaro.dst: the profile's values stand
    sp.boxes.clear();
    expectPanel("12", false, true);

    write("lumaro.dst", distribution("Studio Nord", 7, 1, 0));
    start();
    // All three header values differ from the profile's 12, off and on, so each one shows where it
    // came from.
    expectPanel("7", true, false);
    EXPECT_EQ(text(panel::kPathEdit), "lumaro.dst");
    EXPECT_EQ(text(panel::kDistributorLabel), "Studio Nord");
    EXPECT_EQ(state.file.isDistribution, 1);
    EXPECT_EQ(state.running, 0);
    EXPECT_EQ(state.waitArmed, 0);
}

TEST_F(Settings, StartOnAListFileKeepsTheProfileSettings)
{
    write("pictures.lst", "a.jpg\nb.jpg\n");
    sp.profile.writeString(profile::kSection, profile::kSlideShow, "pictures.lst");
    setProfile(profile::kDelay, 3);
    start();
    // The list file has no header, so the delay comes from the profile, and the two switches,
    // absent there, take their defaults.
    expectPanel("3", true, false);
    EXPECT_EQ(text(panel::kPathEdit), "pictures.lst");
    EXPECT_EQ(text(panel::kDistributorLabel), kPlaceholder);
    EXPECT_EQ(state.file.isDistribution, 0);
}

TEST_F(Settings, HeaderWithoutKeysGivesItsDefaults)
{
    write("lumaro.dst", "[ImageFiles]\na.jpg\n");
    setProfile(profile::kDelay, 9);
    start();
    // A distribution file whose header lacks the keys still overrides the profile: the delay is 5,
    // not 9. Display name is on here, while it is off by default without a header.
    expectPanel("5", true, true);
    EXPECT_EQ(text(panel::kDistributorLabel), "bam");
}

TEST_F(Settings, DelayOutOfRangeFromProfileOrHeaderIsShownAsFive)
{
    setProfile(profile::kDelay, 1500);
    sp.boxes.answerOk();
    start();
    sp.boxes.clear();
    expectPanel("5", true, false);
    EXPECT_EQ(state.settings.delay, 5);
    controller->pullSettings();
    EXPECT_EQ(stored(profile::kDelay), "5");

    write("lumaro.dst", distribution("x", -2, 1, 1));
    start();
    EXPECT_EQ(text(panel::kDelayEdit), "5");
}

TEST_F(Settings, PullSettingsReadsTheDelayTextAndStoresAllThree)
{
    write("lumaro.dst", "a.jpg\n");
    start();
    struct Case {
        const char* typed;
        int delay;
        const char* shown;
    };
    // The delay is the whole number at the start of the text, after blanks, and is accepted from 0
    // to 999. Anything else gives 5 and rewrites the box, while an accepted text such as "12
    // seconds" is left as typed. The eleven nines do not fit a 32-bit int and must not wrap into
    // some accepted value.
    for (const Case& pull : std::vector<Case> { { "1000", 5, "5" }, { "", 5, "5" },
             { "12 seconds", 12, "12 seconds" }, { "999", 999, "999" }, { "0", 0, "0" },
             { "  42", 42, "  42" }, { "-1", 5, "5" }, { "seconds", 5, "5" }, { "99999999999", 5, "5" } }) {
        built->setControlText(panel::kDelayEdit, pull.typed);
        controller->pullSettings();
        EXPECT_EQ(state.settings.delay, pull.delay) << '"' << pull.typed << '"';
        EXPECT_EQ(text(panel::kDelayEdit), pull.shown) << '"' << pull.typed << '"';
        EXPECT_EQ(stored(profile::kDelay), std::to_string(pull.delay));
    }
    // Both switches are turned against their defaults, so the stored values must come from the
    // panel.
    built->setChecked(panel::kLoopCheck, false);
    built->setChecked(panel::kDisplayNameCheck, true);
    controller->pullSettings();
    EXPECT_EQ(state.settings.loop, 0);
    EXPECT_EQ(state.settings.displayName, 1);
    EXPECT_EQ(stored(profile::kLoop), "0");
    EXPECT_EQ(stored(profile::kDisplayName), "1");
}

TEST_F(Settings, HeaderFlagsOtherThanOneCountAsOnAndArePulledAsOne)
{
    write("lumaro.dst", distribution("x", 4, 7, -3));
    start();
    // A check box knows just on and off, so 7 and -3 become checked and come back as 1 when
    // pulled.
    expectPanel("4", true, true);
    controller->pullSettings();
    EXPECT_EQ(state.settings.loop, 1);
    EXPECT_EQ(state.settings.displayName, 1);
}

TEST_F(Settings, EmptyPathBoxAtAShowStartPutsTheOldPathBack)
{
    write("lumaro.dst", distribution("x", 8, 0, 0));
    start();
    built->setControlText(panel::kPathEdit, "");
    sp.boxes.answerOk();
    // The refused switch returns false, puts the state's path back in the box and leaves no path
    // in the profile.
    EXPECT_FALSE(controller->switchShowFile());
    EXPECT_EQ(messages(), std::vector<std::string> { kOpenError });
    EXPECT_EQ(text(panel::kPathEdit), "lumaro.dst");
    EXPECT_EQ(state.file.showPath.str(), "lumaro.dst");
    EXPECT_FALSE(stored(profile::kSlideShow));
}

TEST_F(Settings, SwitchingToAnotherDistributionFileTakesItsSettings)
{
    write("lumaro.dst", distribution("First", 8, 0, 0));
    write("second.dst", distribution("Second", 21, 1, 1));
    start();
    built->setControlText(panel::kPathEdit, "second.dst");
    EXPECT_TRUE(controller->switchShowFile());
    expectPanel("21", true, true);
    EXPECT_EQ(text(panel::kDistributorLabel), "Second");
    EXPECT_EQ(state.file.showPath.str(), "second.dst");
    EXPECT_EQ(stored(profile::kSlideShow), "second.dst");
    // Reached the panel only: the profile gets them at the next show start.
    EXPECT_FALSE(stored(profile::kDelay));
}

TEST_F(Settings, SwitchingToAListFileKeepsThePanelAndShowsThePlaceholder)
{
    write("lumaro.dst", distribution("First", 8, 0, 1));
    write("list.lst", "a.jpg\n");
    start();
    built->setControlText(panel::kDelayEdit, "30");
    built->setControlText(panel::kPathEdit, "list.lst");
    EXPECT_TRUE(controller->switchShowFile());
    // 30 was typed, and the switches are those of First, the file open before: a list file has
    // nothing to replace them with.
    expectPanel("30", false, true);
    EXPECT_EQ(text(panel::kDistributorLabel), kPlaceholder);
    EXPECT_EQ(state.file.isDistribution, 0);
    EXPECT_EQ(stored(profile::kSlideShow), "list.lst");
}

TEST_F(Settings, ThePathRetypedInOtherCaseIsNotANewFile)
{
    // Two files whose names differ in case only: the second, reached by the
    // current path in other letters, is classified but its settings are not
    // read, so what the user set in the panel stays.
    write("show.dst", distribution("Lower", 8, 1, 0));
    write("SHOW.DST", distribution("Upper", 40, 0, 1));
    sp.profile.writeString(profile::kSection, profile::kSlideShow, "show.dst");
    start();
    built->setControlText(panel::kDelayEdit, "11");
    built->setControlText(panel::kPathEdit, "SHOW.DST");
    EXPECT_TRUE(controller->switchShowFile());
    // Lower's switches and the typed 11 stay; taking the settings of the second file would have
    // given 40, off and on.
    expectPanel("11", true, false);
    EXPECT_EQ(state.file.showPath.str(), "SHOW.DST");
    EXPECT_EQ(text(panel::kDistributorLabel), "Upper");
}

TEST_F(Settings, AnotherSpellingOfTheOpenFileIsNotANewFile)
{
    // The path at start is relative; the file dialog answers absolute paths.
    write("lumaro.dst", distribution("First", 8, 0, 0));
    // The sub folder must exist for sub/../lumaro.dst to resolve, and its own file of the same
    // name serves the last step.
    fs::create_directory("sub");
    write("sub/lumaro.dst", distribution("Beside", 13, 1, 1));
    start();
    ASSERT_EQ(state.file.showPath.str(), "lumaro.dst");
    for (const std::string& spelling : { fs::absolute("lumaro.dst").string(), std::string("./lumaro.dst"),
             std::string("sub/../lumaro.dst"), fs::absolute("sub/../lumaro.dst").string() }) {
        built->setControlText(panel::kDelayEdit, "2");
        sp.fileDialog.answer(spelling);
        built->onBrowse();
        EXPECT_EQ(state.file.showPath.str(), spelling);
        EXPECT_EQ(text(panel::kDelayEdit), "2") << spelling << " is the file already open";
    }
    // The same name in another folder is another file.
    sp.fileDialog.answer("sub/lumaro.dst");
    built->onBrowse();
    expectPanel("13", true, true);
}

TEST_F(Settings, BrowseSwitchesToTheChosenFileAndCancelChangesNothing)
{
    write("lumaro.dst", distribution("First", 8, 0, 0));
    write("other.dst", distribution("Other", 13, 1, 0));
    start();
    const std::string other = fs::absolute("other.dst").string();

    sp.fileDialog.answer(std::nullopt);
    built->onBrowse();
    EXPECT_EQ(state.file.showPath.str(), "lumaro.dst");

    sp.fileDialog.answer(other);
    built->onBrowse();
    EXPECT_EQ(state.file.showPath.str(), other);
    EXPECT_EQ(text(panel::kPathEdit), other);
    expectPanel("13", true, false);

    // The current file again: labels refreshed, the panel's settings kept.
    built->setControlText(panel::kDelayEdit, "2");
    sp.fileDialog.answer(other);
    built->onBrowse();
    EXPECT_EQ(text(panel::kDelayEdit), "2");
    EXPECT_EQ(text(panel::kDistributorLabel), "Other");

    // A name that does not exist: the error, then the current path back.
    sp.boxes.answerOk();
    sp.fileDialog.answer("missing.dst");
    built->onBrowse();
    EXPECT_EQ(messages(), std::vector<std::string> { "missing.dst" + kOpenError });
    EXPECT_EQ(text(panel::kPathEdit), other);
}

TEST_F(Settings, RestrictedModeReadsNoProfileButAShowStartWritesAllFour)
{
    // The profile's delay and path differ from what the restricted file gives, so a 6 and
    // lumrest.dst show that the profile was not read.
    setProfile(profile::kDelay, 42);
    setProfile(profile::kLoop, 0);
    setProfile(profile::kDisplayName, 1);
    sp.profile.writeString(profile::kSection, profile::kSlideShow, "elsewhere.dst");
    write("lumrest.dst", distribution("Gallery", 6, 0, 1));
    start(true);
    expectPanel("6", false, true);
    EXPECT_EQ(state.file.showPath.str(), "lumrest.dst");
    EXPECT_EQ(text(panel::kDistributorLabel), "Gallery");

    // pullSettings writes the three settings and switchShowFile the path, even though the path has
    // not changed; together they cover all four profile keys.
    controller->pullSettings();
    EXPECT_TRUE(controller->switchShowFile());
    EXPECT_EQ(stored(profile::kDelay), "6");
    EXPECT_EQ(stored(profile::kLoop), "0");
    EXPECT_EQ(stored(profile::kDisplayName), "1");
    EXPECT_EQ(stored(profile::kSlideShow), "lumrest.dst");
}

TEST_F(Settings, RestrictedModeOnAListFileUsesTheDefaults)
{
    setProfile(profile::kDelay, 42);
    setProfile(profile::kLoop, 0);
    setProfile(profile::kDisplayName, 1);
    write("lumrest.dst", "a.jpg\n");
    start(true);
    expectPanel("5", true, false);
    EXPECT_EQ(text(panel::kDistributorLabel), kPlaceholder);
}

// Paths that open something other than a regular file must be answered at
// once as files that cannot be opened: never a hang, never an endless read.
class NotAFile : public Settings, public testing::WithParamInterface<const char*> {
protected:
    // Makes name one of the special kinds in the current directory.
    static std::string make(const std::string& kind, const std::string& name)
    {
        // Each kind has its own trap: a fifo without a writer blocks a plain open for reading, a
        // directory can be opened but not read as a file, and /dev/zero delivers bytes without
        // end. The last branch takes any other kind, which is how "device" gets its link.
        if (kind == "fifo")
            EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0);
        else if (kind == "directory")
            fs::create_directory(name);
        else
            fs::create_symlink("/dev/zero", name);
        return name;
    }
};

TEST_P(NotAFile, InThePathBox)
{
    write("lumaro.dst", distribution("First", 8, 0, 0));
    start();
    const std::string typed = make(GetParam(), "special.dst");
    for (const std::string& path : { typed, std::string("/dev/zero") }) {
        sp.boxes.clear();
        sp.boxes.answerOk();
        built->setControlText(panel::kPathEdit, path);
        EXPECT_FALSE(controller->switchShowFile());
        EXPECT_EQ(messages(), std::vector<std::string> { path + kOpenError });
        EXPECT_EQ(text(panel::kPathEdit), "lumaro.dst");
        EXPECT_EQ(state.file.showPath.str(), "lumaro.dst");
    }
}

TEST_P(NotAFile, AsTheShowFileAtStart)
{
    make(GetParam(), "lumaro.dst");
    sp.boxes.answerOk();
    start();
    EXPECT_EQ(messages(), std::vector<std::string> { "lumaro.dst" + kOpenError });
    EXPECT_EQ(text(panel::kPathEdit), "");
    expectPanel("5", true, false);
}

TEST_P(NotAFile, AsTheRestrictedFileAtStart)
{
    make(GetParam(), "lumrest.dst");
    sp.boxes.answerOk();
    start(true);
    EXPECT_EQ(messages(), std::vector<std::string> { "lumrest.dst" + kOpenError });
    expectPanel("5", true, false);
}

TEST_F(Settings, WhatAShowStartStoresIsWhatTheNextRunStartsWith)
{
    write("lumaro.dst", distribution("First", 8, 0, 0));
    write("next.lst", "a.jpg\n");
    const std::string iniPath = fs::absolute("profile.ini").string();
    {
        // The block ends the first store's life before the second opens the same file, so the
        // second run has to read from disk what the first one wrote.
        platform::QtProfileStore store(iniPath);
        platform::Platform onDisk { sp.pump, sp.cursor, sp.light, sp.display, sp.boxes, store, sp.fileDialog,
            sp.screenSaver };
        ShowState first;
        ControlPanel shown(res::kExControls, sp.fileDialog);
        SettingsController run(first, shown, onDisk);
        run.loadSettings();
        shown.setControlText(panel::kDelayEdit, "17");
        shown.setChecked(panel::kDisplayNameCheck, true);
        shown.setControlText(panel::kPathEdit, "next.lst");
        run.pullSettings();
        ASSERT_TRUE(run.switchShowFile());
    }
    platform::QtProfileStore store(iniPath);
    platform::Platform onDisk { sp.pump, sp.cursor, sp.light, sp.display, sp.boxes, store, sp.fileDialog,
        sp.screenSaver };
    ShowState second;
    ControlPanel shown(res::kExControls, sp.fileDialog);
    SettingsController run(second, shown, onDisk);
    run.loadSettings();
    EXPECT_EQ(second.file.showPath.str(), "next.lst");
    EXPECT_EQ(shown.controlText(panel::kDelayEdit), "17");
    // Loop was not touched in the panel: its 0 came from First's header, went to the profile with
    // the pull, and returns from there, as next.lst has no header.
    EXPECT_FALSE(shown.isChecked(panel::kLoopCheck));
    EXPECT_TRUE(shown.isChecked(panel::kDisplayNameCheck));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile, testing::Values("fifo", "directory", "device"));

TEST_F(Settings, DistributorNameWithMarkupIsShownAsItsCharacters)
{
    write("lumaro.dst", distribution("<b>x</b>", 5, 1, 0));
    start();
    auto* label = qobject_cast<QLabel*>(built->control(panel::kDistributorLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "<b>x</b>");
    // QLabel's text() returns the string whatever the format, so the format is checked too: with
    // Qt's automatic detection the tags would be drawn as bold type.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// The options follow the file in force: the header's over the profile's,
// the command line's over both, and back to the profile's for a list file.
TEST_F(Settings, PresentationOptionsFollowTheCurrentFile)
{
    sp.profile.writeString(profile::kSection, "shuffle", "1");
    write("lumaro.dst", "[Settings]\nshuffle=0\nREREAD=1\n[ImageFiles]\na.jpg\n");
    write("list.lst", "a.jpg\n");
    // Done without start(), since the command line options have to be set between making the
    // controller and loading.
    makePanel();
    controller->setCommandLineOptions({ { "reread", "0" } });
    controller->loadSettings();
    // Shuffle is off because the header's 0 beats the profile's 1; reread is off because the
    // command line sets it to 0.
    EXPECT_EQ(state.options, (ShowOptions { false, false }));

    built->setControlText(panel::kPathEdit, "list.lst");
    ASSERT_TRUE(controller->switchShowFile());
    // With no header, shuffle goes back to the profile's 1, and the command line still holds
    // reread off.
    EXPECT_EQ(state.options, (ShowOptions { true, false }));
}

TEST_F(Settings, RestrictedHeaderOptionsHoldOverTheCommandLine)
{
    sp.profile.writeString(profile::kSection, "reread", "1");
    write("lumrest.dst", "[Settings]\nshuffle=0\n[ImageFiles]\na.jpg\n");
    makePanel(true);
    controller->setCommandLineOptions({ { "shuffle", "1" } });
    controller->loadSettings();
    // The header's shuffle=0 beats the command line's 1, and the profile's reread=1 does not count
    // in restricted mode.
    EXPECT_EQ(state.options, (ShowOptions { false, false }));
}

} // namespace
