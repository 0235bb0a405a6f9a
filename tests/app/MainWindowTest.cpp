/*
 * Drives a real MainWindow through Qt events while display, message boxes, profile and pump are
 * scripted. A test queues the answers to the boxes it expects, builds the window, sends keys,
 * clicks or menu actions, and then reads back which boxes were shown and what the profile holds.
 * Answers have to be queued before the step that opens the box. Shows are counted by the read
 * error that the empty list produces, so no pictures are needed.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <sys/stat.h>

#include "picture/SlideViewer.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "playback/CaptionBar.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"
#include "show/ProfileKeys.h"
#include "tests/app/ShowFolder.h"

namespace {

using platform::scripted::ScriptedPlatform;

// Runs each test in a folder of its own (ShowFolder); a show of its empty
// list ends at once with its read error, which tells that it ran.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(folder_.enter()); }

    // Leaves the window hidden. The boxes of the start appear during construction, so their
    // answers must be queued before this call.
    std::unique_ptr<MainWindow> makeWindow() { return std::make_unique<MainWindow>(platform_.services()); }

    // Shown and active, as the application object leaves it.
    std::unique_ptr<MainWindow> makeActiveWindow()
    {
        auto window = makeWindow();
        window->show();
        window->activate();
        // This is an EXPECT because the ASSERT macros return without a value, which does not
        // compile in a function that returns a window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    // Returns null when the menu bar is empty or its first entry has no menu, so callers assert on
    // the result before using it.
    static QMenu* aboutMenu(MainWindow& window)
    {
        const QList<QAction*> popups = window.menuBar()->actions();
        return popups.isEmpty() ? nullptr : popups.front()->menu();
    }

    static QStringList itemTexts(QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts << action->text();
        }
        return texts;
    }

    // The boxes shown so far that tell of a show having run.
    int showsRun() const
    {
        // Counts over all boxes recorded so far, not since the last call; a test that starts
        // several shows has to subtract the earlier count.
        int shows = 0;
        for (const auto& shown : platform_.boxes.shown()) {
            shows += shown.text == "lumaro.dst\n\nSlide show file read error line 1!";
        }
        return shows;
    }

    // The windows are locals of the tests and so are destroyed before these members. Windows made
    // one after another in a test share this platform, with its profile and its record of boxes.
    ScriptedPlatform platform_;
    ShowFolder folder_;
};

// The text for 256 colours; the 16 colour text differs only in the leading number, which the test
// swaps.
const char* const kWarning256
    = "256 color desktop detected.\n\nThis program requires a minimum of 32K\n desktop colors to function "
      "optimally.\n\nDo you want to keep this warning enabled?";

struct DepthCase {
    int bitsPerPixel;
    int warnedColours; // 0: no warning
};

class ColourWarningTest : public MainWindowTest, public testing::WithParamInterface<DepthCase> { };

TEST_P(ColourWarningTest, WarnsOnlyAt16And256ColoursBeforeTheWindowShows)
{
    platform_.display.setDepth(GetParam().bitsPerPixel);
    bool windowVisibleDuringBox = false;
    // Visibility has to be sampled while the box is up, because once makeWindow has returned
    // nothing tells what was on screen at that time. The flag collects over all top-level widgets,
    // so a single visible one sets it.
    platform_.boxes.onShow = [&](const auto&) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            windowVisibleDuringBox |= widget->isVisible();
        }
    };
    // An answer is queued only for the depths that warn.
    if (GetParam().warnedColours != 0) {
        platform_.boxes.answerYes();
    }
    auto window = makeWindow();

    const auto& shown = platform_.boxes.shown();
    if (GetParam().warnedColours == 0) {
        EXPECT_TRUE(shown.empty());
        return;
    }
    ASSERT_EQ(shown.size(), 1u);
    std::string expected = kWarning256;
    // Overwrites the three characters \"256\". At 4 bits per pixel the text then begins \"16 color
    // desktop\"; at 8 bits it stays as it was.
    expected.replace(0, 3, std::to_string(GetParam().warnedColours));
    EXPECT_EQ(shown[0].text, expected);
    EXPECT_EQ(shown[0].flags, 52u);
    EXPECT_FALSE(windowVisibleDuringBox);
    EXPECT_FALSE(window->isVisible());
    // Yes keeps the warning and writes nothing.
    EXPECT_FALSE(platform_.profile.value(profile::kSection, profile::kColourWarning).has_value());
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourWarningTest,
    testing::Values(DepthCase { 1, 0 }, DepthCase { 2, 0 }, DepthCase { 4, 16 }, DepthCase { 8, 256 },
        DepthCase { 16, 0 }, DepthCase { 24, 0 }, DepthCase { 32, 0 }));

TEST_F(MainWindowTest, NoToTheColourWarningSilencesItForGood)
{
    platform_.display.setDepth(8);
    platform_.boxes.answerNo();
    makeWindow();
    // No is stored as \"0\" in the profile, which belongs to platform_ and so outlives the window
    // that asked.
    EXPECT_EQ(platform_.profile.value(profile::kSection, profile::kColourWarning), "0");

    // Forgets the first window's warning, so that the check below sees only boxes of the second
    // window. The depth is still 8, which leaves the stored \"0\" as the reason for silence.
    platform_.boxes.clear();
    makeWindow();
    EXPECT_TRUE(platform_.boxes.shown().empty());
}

// The settings load comes before the warning: its open error is the first box.
TEST_F(MainWindowTest, TheSettingsLoadIsTheStepBeforeTheWarning)
{
    // Without the list file the settings load fails with an open error. The two answers are queued
    // in the order in which the boxes are expected: OK for the error, then Yes for the warning.
    QFile::remove("lumaro.dst");
    platform_.display.setDepth(4);
    platform_.boxes.answerOk();
    platform_.boxes.answerYes();
    makeWindow();
    const auto& shown = platform_.boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "lumaro.dst\n\nSlide show file open error!");
    EXPECT_EQ(shown[1].flags, 52u);
}

struct ModeCase {
    const char* name;
    // Runs before the window is built, since the mode is already settled when construction ends.
    std::function<void()> prepare;
    bool restricted;
};

class ModeTest : public MainWindowTest, public testing::WithParamInterface<ModeCase> { };

TEST_P(ModeTest, TheClientAreaIsExactlyThePanel)
{
    GetParam().prepare();
    if (GetParam().restricted) {
        platform_.boxes.answerOk(); // "lumrest.dst" names no show of its own here
    }
    auto window = makeWindow();
    EXPECT_EQ(window->state().restricted != 0, GetParam().restricted);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    ControlPanel& panel = *window->controlPanel();
    const platform::DialogTemplate& layout = GetParam().restricted ? res::kRsControls : res::kExControls;
    // The expected size comes from the template of the mode, converted by the panel's own layout,
    // so no pixel numbers are fixed here.
    const QSize expected(panel.layout().pixelsX(layout.width), panel.layout().pixelsY(layout.height));
    EXPECT_EQ(panel.size(), expected);

    const int menuHeight = window->menuBar()->height();
    EXPECT_EQ(window->width(), expected.width());
    // The menu bar takes its height from the window, so the panel must fill exactly what is left,
    // starting right below the menu.
    EXPECT_EQ(window->height() - menuHeight, expected.height());
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(0, menuHeight));
    EXPECT_TRUE(panel.isVisibleTo(window.get()));

    EXPECT_EQ(window->windowTitle(), "Lumaro");
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window must not be resizable";
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowIcon().isNull());
}

// Opening the QFile for writing creates an empty file, which is enough for restricted mode.
// Opening a FIFO to read normally blocks until a writer appears, so the start has to tell it from
// a regular file without waiting on it.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest,
    testing::Values(ModeCase { "NoRestrictedFile", [] {}, false },
        ModeCase { "EmptyRestrictedFile", [] { QFile("lumrest.dst").open(QIODevice::WriteOnly); }, true },
        // Neither may be read as the restricted file; a FIFO must not hang the start.
        ModeCase { "RestrictedNameIsAFifo", [] { ASSERT_EQ(::mkfifo("lumrest.dst", 0600), 0); }, false },
        ModeCase { "RestrictedNameIsAFolder", [] { ASSERT_TRUE(QDir().mkdir("lumrest.dst")); }, false }),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheDistributionItemIsAddedOnceAsTheSecondAboutItem)
{
    auto window = makeActiveWindow();
    QMenu* menu = aboutMenu(*window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window->menuBar()->actions().front()->text(), "&About");
    EXPECT_EQ(itemTexts(*menu), QStringList { "&About Lumaro" });

    for (int opening = 0; opening < 3; ++opening) {
        // Stands for opening the menu, without a popup on screen. The item is added on this
        // signal, and three rounds show that later openings do not add it again. QMenu draws the
        // part after the tab as the shortcut.
        emit menu->aboutToShow();
        EXPECT_EQ(itemTexts(*menu), (QStringList { "&About Lumaro", "&Create Distribution File\t<F2>" }));
    }
}

TEST_F(MainWindowTest, TheAddedItemAsksTheDistributionQuestion)
{
    auto window = makeActiveWindow();
    QMenu* menu = aboutMenu(*window);
    ASSERT_NE(menu, nullptr);
    // The second item does not exist before this signal, so index 1 below depends on it.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    platform_.boxes.answerNo();
    menu->actions()[1]->trigger();
    ASSERT_EQ(platform_.boxes.shown().size(), 1u);
    EXPECT_EQ(platform_.boxes.shown()[0].text, "Create distribution file for lumaro.dst?");
    EXPECT_EQ(platform_.boxes.shown()[0].flags, 36u);
    EXPECT_TRUE(platform_.profile.empty()) << "No stores nothing";
}

// The About item opens the box; a typed character ends it, and the main
// window is the active one again afterwards.
TEST_F(MainWindowTest, AboutRunsTheBoxAndGivesTheKeyboardBack)
{
    auto window = makeActiveWindow();
    QMenu* menu = aboutMenu(*window);
    ASSERT_NE(menu, nullptr);
    // The key is scheduled before the trigger, because trigger returns only when the box has
    // ended. It lies 400 ticks ahead so that the box is up and waiting when the character arrives.
    platform_.pump.charAt(platform_.pump.tickCount() + 400, 'q');
    bool boxSeen = false;
    // Called from the pump's waits while the box runs, the one time at which a modal widget can be
    // observed.
    platform_.pump.onWait = [&](std::uint32_t) { boxSeen |= QApplication::activeModalWidget() != nullptr; };
    menu->actions().front()->trigger();
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int shows;
};

class AcceleratorTest : public MainWindowTest, public testing::WithParamInterface<KeyCase> { };

TEST_P(AcceleratorTest, StartsAShowFromTheMainWindow)
{
    auto window = makeActiveWindow();
    window->setFocus();
    // A show that runs ends with its error box, which needs an answer; for the keys that start
    // nothing, none is queued.
    if (GetParam().shows) {
        platform_.boxes.answerOk();
    }
    // The key goes to the native window rather than to a widget, so Qt applies its shortcut
    // handling and then picks the widget with the focus, as for a real keystroke.
    QTest::keyClick(window->windowHandle(), GetParam().key, GetParam().modifiers);
    QCoreApplication::processEvents();
    EXPECT_EQ(showsRun(), GetParam().shows);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->controlPanel()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorTest,
    testing::Values(KeyCase { "S", Qt::Key_S, Qt::NoModifier, 1 },
        KeyCase { "CtrlS", Qt::Key_S, Qt::ControlModifier, 1 },
        KeyCase { "AltS", Qt::Key_S, Qt::AltModifier, 1 },
        KeyCase { "ShiftSIsNone", Qt::Key_S, Qt::ShiftModifier, 0 },
        KeyCase { "EscDoesNothing", Qt::Key_Escape, Qt::NoModifier, 0 }),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, STypedIntoThePathBoxGoesIntoTheBox)
{
    auto window = makeActiveWindow();
    auto* path = qobject_cast<QLineEdit*>(window->controlPanel()->control(res::panel::kPathEdit));
    ASSERT_NE(path, nullptr);
    path->setFocus();
    // With the cursor in front, the typed letter turns \"lumaro.dst\" into \"slumaro.dst\"; the
    // unchanged rest shows that nothing was selected and replaced.
    path->setCursorPosition(0);
    QTest::keyClick(window->windowHandle(), Qt::Key_S);
    QCoreApplication::processEvents();
    EXPECT_EQ(path->text(), "slumaro.dst");
    EXPECT_EQ(showsRun(), 0);
}

// In an edit field S and Ctrl+S are the field's keystrokes; on a button or a
// check box they start a show, and Alt+S starts one from anywhere.
TEST_F(MainWindowTest, StartKeysDependOnTheControlWithTheKeyboard)
{
    struct Case {
        const char* name;
        int control;
        Qt::KeyboardModifiers modifiers;
        int shows;
    };
    const Case cases[] = {
        { "S in the path box", res::panel::kPathEdit, Qt::NoModifier, 0 },
        { "Ctrl+S in the path box", res::panel::kPathEdit, Qt::ControlModifier, 0 },
        { "Alt+S in the path box", res::panel::kPathEdit, Qt::AltModifier, 1 },
        { "S in the delay box", res::panel::kDelayEdit, Qt::NoModifier, 0 },
        { "Ctrl+S in the delay box", res::panel::kDelayEdit, Qt::ControlModifier, 0 },
        { "Alt+S in the delay box", res::panel::kDelayEdit, Qt::AltModifier, 1 },
        { "S on the Start button", res::panel::kStartButton, Qt::NoModifier, 1 },
        { "Ctrl+S on the Start button", res::panel::kStartButton, Qt::ControlModifier, 1 },
        { "Alt+S on the Start button", res::panel::kStartButton, Qt::AltModifier, 1 },
        { "S on the loop box", res::panel::kLoopCheck, Qt::NoModifier, 1 },
        { "Ctrl+S on the loop box", res::panel::kLoopCheck, Qt::ControlModifier, 1 },
        { "Alt+S on the loop box", res::panel::kLoopCheck, Qt::AltModifier, 1 },
    };
    // The record of boxes runs on through all the cases. After the third case the total is 1, so
    // the fourth, which expects no show, compares 1 - 1 with 0.
    int showsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own: an S typed into the path box stays there, and
        // the offscreen platform does not give a window back the keyboard
        // after a show has hidden it.
        auto window = makeActiveWindow();
        QWidget* control = window->controlPanel()->control(c.control);
        ASSERT_NE(control, nullptr);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        if (c.shows) {
            platform_.boxes.answerOk();
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_S, c.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(showsRun() - showsBefore, c.shows);
        showsBefore = showsRun();
    }
}

TEST_F(MainWindowTest, EscInThePanelNeitherClosesNorHidesIt)
{
    auto window = makeActiveWindow();
    window->controlPanel()->control(res::panel::kPathEdit)->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    // Return is tried as well: if it started a show, the read error would appear in the list of
    // boxes checked below.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->controlPanel()->isVisible());
    EXPECT_TRUE(platform_.boxes.shown().empty());
}

TEST_F(MainWindowTest, TheStartButtonRunsTheShow)
{
    auto window = makeActiveWindow();
    platform_.boxes.answerOk();
    auto* start = window->controlPanel()->control(res::panel::kStartButton);
    ASSERT_NE(start, nullptr);
    // The count is read straight after the click with no processEvents between, so the show must
    // have run by the time the click returns.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(showsRun(), 1);
    EXPECT_TRUE(window->isVisible()) << "the window comes back when the show ends";
}

TEST_F(MainWindowTest, CloseTearsEverythingDown)
{
    auto window = makeActiveWindow();
    // The pointers are taken before the close because the accessors return null afterwards. A
    // QPointer becomes null when its widget is destroyed, which tells a deleted window from one
    // that was merely let go.
    const QList<QPointer<QWidget>> windows = { window->controlPanel(), window->captionBar(), window->viewer(),
        window->viewer()->backdropWidget() };
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->controlPanel(), nullptr);
    EXPECT_EQ(window->captionBar(), nullptr);
    EXPECT_EQ(window->viewer(), nullptr);
    for (const QPointer<QWidget>& gone : windows) {
        EXPECT_TRUE(gone.isNull()) << "every window of the program goes with the close";
    }
    EXPECT_FALSE(window->isVisible());
    // A command that was on its way when the window closed finds nothing to do.
    window->onCommand(kCommandStart);
    EXPECT_TRUE(platform_.boxes.shown().empty());
}

} // namespace
