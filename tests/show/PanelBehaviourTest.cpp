/*
 * Drives a full ControlPanel with simulated clicks and keys and checks what the user would notice:
 * the delay box stepping, keys that must not close the panel, where commands go and how the path
 * box treats its bytes. The fixture puts the panel into a shown and active window and answers file
 * dialogs from a script, so no real dialog appears. Steps of the delay are tested twice, by
 * calling onSpin directly and by clicking the arrows. One test uses DialogBuilder without a panel,
 * to see what its controls do once the builder is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "platform/DialogBuilder.h"
#include "platform/UpDownControl.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"

namespace {

namespace panel = res::panel;
using platform::updown::kEndScroll;
using platform::updown::kThumbPosition;

// The two ends of the up-down control's range. The position sent with a notification thus tells
// which way to step: 1 is up and 0 is down.
constexpr int kUpper = 1;
constexpr int kLower = 0;

// A full panel inside a stand-in for the main window, shown.
class PanelBehaviour : public testing::Test {
protected:
    PanelBehaviour()
        : built(new ControlPanel(res::kExControls, fileDialog, &window))
    {
        // The panel is already a child of the window, so it is shown along with it. Waiting until
        // the window is active matters for the tests that set the focus and send keys.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    platform::UpDownControl& spin()
    {
        // The cast is not checked: it relies on this number naming an up-down control in the full
        // template.
        return *static_cast<platform::UpDownControl*>(built->control(panel::kDelaySpin));
    }
    std::string delayText() const { return built->controlText(panel::kDelayEdit); }

    // Declared before the panel because the constructor hands both the dialog and the window to
    // it. Members are destroyed in reverse order, so the window takes the panel down while the
    // dialog the panel uses still exists.
    platform::scripted::ScriptedFileDialog fileDialog;
    QWidget window;
    ControlPanel* built; // owned by window
};

TEST_F(PanelBehaviour, UpDownStepsTheDelayBoxAndGoesRoundAtBothEnds)
{
    struct Case {
        const char* before;
        int position;
        const char* after;
    };
    // The box is read as a leading whole number, with 0 when there is none, then moved by one. A
    // result above 999 becomes 0 and one below 0 becomes 999. So "12abc" goes up to 13, an empty
    // box goes down to 999, and 1000 goes up to 0 but down to 999, which is within the range
    // again.
    for (const Case& step : std::vector<Case> { { "5", kUpper, "6" }, { "5", kLower, "4" },
             { "999", kUpper, "0" }, { "0", kLower, "999" }, { "", kUpper, "1" }, { "", kLower, "999" },
             { "12abc", kUpper, "13" }, { "abc", kUpper, "1" }, { "  -1", kUpper, "0" },
             { "1000", kUpper, "0" }, { "1000", kLower, "999" }, { "99999999999999999999", kUpper, "0" } }) {
        built->setControlText(panel::kDelayEdit, step.before);
        built->onSpin(kThumbPosition, step.position);
        EXPECT_EQ(delayText(), step.after) << '"' << step.before << "\" position " << step.position;
    }
}

TEST_F(PanelBehaviour, EndOfScrollLeavesTheDelayBoxAlone)
{
    // Each press is followed by an end-of-scroll note with the same position, so reacting to that
    // as well would count every click twice.
    built->setControlText(panel::kDelayEdit, "7");
    built->onSpin(kEndScroll, kUpper);
    built->onSpin(kEndScroll, kLower);
    EXPECT_EQ(delayText(), "7");
}

TEST_F(PanelBehaviour, ArrowPressesStepTheDelayAlsoAtTheEndOfTheRange)
{
    built->setControlText(panel::kDelayEdit, "5");
    // The range is 0 to 1 and the position starts at 0: the first upper press
    // reaches the end, and the ones after it must still count.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(spin().upArrow(), Qt::LeftButton);
    // Three presses take 5 to 8 and five more take 8 to 3, although the position itself could move
    // only once in each direction.
    EXPECT_EQ(delayText(), "8");
    EXPECT_EQ(spin().position(), kUpper);
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(spin().downArrow(), Qt::LeftButton);
    EXPECT_EQ(delayText(), "3");
    EXPECT_EQ(spin().position(), kLower);
}

TEST_F(PanelBehaviour, EachPressNotifiesItsPositionAndTheReleaseEndsTheScroll)
{
    std::vector<std::pair<int, int>> notes;
    QObject::connect(&spin(), &platform::UpDownControl::notified,
        [&notes](int code, int position) { notes.emplace_back(code, position); });
    QTest::mouseClick(spin().upArrow(), Qt::LeftButton);
    QTest::mouseClick(spin().upArrow(), Qt::LeftButton);
    QTest::mouseClick(spin().downArrow(), Qt::LeftButton);
    // The second upper press is notified with position 1 again, though the position does not
    // change. Dropping such repeats would stop the delay after one step.
    const std::vector<std::pair<int, int>> expected { { kThumbPosition, kUpper }, { kEndScroll, kUpper },
        { kThumbPosition, kUpper }, { kEndScroll, kUpper }, { kThumbPosition, kLower },
        { kEndScroll, kLower } };
    EXPECT_EQ(notes, expected);
}

TEST_F(PanelBehaviour, HeldArrowKeepsStepping)
{
    built->setControlText(panel::kDelayEdit, "10");
    QToolButton* up = spin().upArrow();
    // Pressed without a release, since a full click would give a single step and never start the
    // repeat.
    QTest::mousePress(up, Qt::LeftButton);
    // Long enough for the arrow's repeat to begin and run a few times.
    QTest::qWait(up->autoRepeatDelay() + 4 * up->autoRepeatInterval());
    QTest::mouseRelease(up, Qt::LeftButton);
    // The press alone accounts for the step from 10 to 11, so only a larger number proves that the
    // arrow repeated.
    EXPECT_GT(std::stoi(delayText()), 11);
}

TEST_F(PanelBehaviour, EnterAndEscNeverCloseOrHideThePanel)
{
    // In a plain QDialog, Enter can click a default button and Escape hides the dialog. The spy
    // would catch the first as a start command, and the visibility checks catch the second.
    QSignalSpy commands(built, &ControlPanel::commandRequested);
    for (int id : { panel::kPathEdit, panel::kDelayEdit, panel::kLoopCheck }) {
        QWidget* focus = built->control(id);
        focus->setFocus();
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape })
            QTest::keyClick(focus, key);
        EXPECT_TRUE(built->isVisible()) << id;
    }
    // Sent to the panel itself this time, so that no focused control can take the key first.
    QTest::keyClick(built, Qt::Key_Escape);
    EXPECT_TRUE(built->isVisible());
    EXPECT_EQ(built->result(), 0);
    EXPECT_EQ(commands.count(), 0);
}

TEST_F(PanelBehaviour, StartGoesToTheMainWindowAndBrowseStaysInThePanel)
{
    QSignalSpy commands(built, &ControlPanel::commandRequested);
    int switches = 0;
    // Counts its calls and returns true, the result of the comma expression.
    built->setSwitchShowFile([&switches] { return ++switches, true; });

    QTest::mouseClick(built->control(panel::kStartButton), Qt::LeftButton);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), kCommandStart);

    built->setControlText(panel::kPathEdit, "old.dst");
    // Stands for a dialog that the user cancels. It must still have opened, but the path stays as
    // it was and no switch of the show file is asked for.
    fileDialog.answer(std::nullopt);
    QTest::mouseClick(built->control(panel::kBrowseButton), Qt::LeftButton);
    EXPECT_EQ(fileDialog.opened(), 1);
    EXPECT_EQ(built->controlText(panel::kPathEdit), "old.dst");
    EXPECT_EQ(switches, 0);

    fileDialog.answer("/shows/new.lst");
    QTest::mouseClick(built->control(panel::kBrowseButton), Qt::LeftButton);
    EXPECT_EQ(fileDialog.opened(), 2);
    EXPECT_EQ(built->controlText(panel::kPathEdit), "/shows/new.lst");
    EXPECT_EQ(switches, 1);
    // Still the one command from the start button: neither click on browse may reach the main
    // window as a command.
    EXPECT_EQ(commands.count(), 1);
}

// A click lands on the topmost widget under the pointer: frames and labels
// made after a control must not take the control's clicks.
TEST_F(PanelBehaviour, EveryControlTheUserCanClickIsWhatThePointerFindsOverIt)
{
    for (int id : { panel::kStartButton, panel::kBrowseButton, panel::kLoopCheck, panel::kDisplayNameCheck,
             panel::kDelayEdit, panel::kPathEdit, panel::kDelaySpin }) {
        QWidget* control = built->control(id);
        ASSERT_NE(control, nullptr) << id;
        // childAt() expects window coordinates, so the centre is mapped from the control to the
        // window and not merely to its parent.
        const QPoint centre = control->mapTo(&window, control->rect().center());
        QWidget* found = window.childAt(centre);
        // A control made of several widgets, such as the up-down control with its arrows, may
        // answer with one of its children.
        EXPECT_TRUE(found == control || control->isAncestorOf(found)) << "control " << id;
    }
}

TEST_F(PanelBehaviour, TheFocusStartsOnTheStartButton)
{
    EXPECT_EQ(window.focusWidget(), built->control(panel::kStartButton));
}

} // namespace

namespace {

TEST(DialogBuilderLifetime, ControlsOutlivingTheirBuilderNotifyNobody)
{
    QWidget parent;
    int commands = 0;
    int spins = 0;
    {
        // The builder lives only in this block, while the controls it made belong to the parent
        // and stay. Its callbacks must not run after the block.
        platform::DialogBuilder builder(res::kExControls, parent);
        builder.onCommand([&commands](int) { ++commands; });
        builder.onSpin([&spins](int, int, int) { ++spins; });
        QTest::mouseClick(builder.control(panel::kStartButton), Qt::LeftButton);
        // Shows that the callback was connected in the first place. Without this, the unchanged
        // count at the end would prove nothing.
        ASSERT_EQ(commands, 1);
    }
    parent.show();
    auto buttons = parent.findChildren<QPushButton*>();
    // Makes sure there is still something to click, since the loop below would pass without a
    // single button.
    ASSERT_FALSE(buttons.isEmpty());
    for (QPushButton* button : buttons)
        QTest::mouseClick(button, Qt::LeftButton);
    for (auto* spin : parent.findChildren<platform::UpDownControl*>())
        QTest::mouseClick(spin->upArrow(), Qt::LeftButton);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(spins, 0);
}

// A path is bytes: one that is no UTF-8 comes back from the box as it was
// put there, until the user types into the box.
TEST_F(PanelBehaviour, PathBoxGivesBackTheBytesItWasGiven)
{
    // The bytes FF and FE never occur in UTF-8, so a plain conversion to QString and back would
    // not return them.
    const std::string odd = "/tmp/\xff\xfe.lst";
    built->setControlText(panel::kPathEdit, odd);
    EXPECT_EQ(built->controlText(panel::kPathEdit), odd);
    auto* edit = qobject_cast<QLineEdit*>(built->control(panel::kPathEdit));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Puts the cursor behind the last character, so that the typed x ends up after ".lst".
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_NE(built->controlText(panel::kPathEdit), odd);
    EXPECT_TRUE(built->controlText(panel::kPathEdit).ends_with(".lstx"));
    // Setting a text from the program after typing must win again: neither the odd bytes nor the
    // typed text may linger.
    built->setControlText(panel::kPathEdit, "plain.lst");
    EXPECT_EQ(built->controlText(panel::kPathEdit), "plain.lst");
}

} // namespace
