/*
 * Tests the smaller Qt services one by one against Qt's own state: cursor, screens, keyboard
 * light, message boxes, the file dialog and the object that owns them all. Message boxes and file
 * dialogs block their caller until they are answered, so those tests register a callback with
 * whenShown first; it inspects and answers the dialog from inside the blocking call. Where a fault
 * would leave a dialog open for good, a fallback ends it with an answer that fails the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "platform/QtCursor.h"
#include "platform/QtDisplay.h"
#include "platform/QtEventPump.h"
#include "platform/QtFileDialog.h"
#include "platform/QtMessageBoxes.h"
#include "platform/QtPlatform.h"
#include "platform/QtProfileStore.h"
#include "platform/X11KeyboardLight.h"
#include "tests/qtplatform/PumpTestSupport.h"

using namespace platform;
using namespace qtplatform_test;

namespace {

// Qt keeps override cursors as a stack and gives null when it is empty, which counts as not blank
// here.
bool cursorBlank()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

// The count starts at 0 and each call returns it after the change. The cursor turns blank on the
// step from 0 to -1 and returns on the step from -1 to 0; the steps between -1 and -2 change
// nothing on screen.
TEST(QtCursorTest, BlankExactlyWhileTheCountIsNegative)
{
    {
        QtCursor cursor;
        EXPECT_EQ(cursor.showCursor(true), 1);
        EXPECT_EQ(cursor.showCursor(false), 0);
        EXPECT_FALSE(cursorBlank());
        EXPECT_EQ(cursor.showCursor(false), -1);
        EXPECT_TRUE(cursorBlank());
        EXPECT_EQ(cursor.showCursor(false), -2);
        EXPECT_EQ(cursor.showCursor(true), -1);
        EXPECT_TRUE(cursorBlank());
        EXPECT_EQ(cursor.showCursor(true), 0);
        // Hiding twice must push a single override. With one per call, a blank cursor would still
        // be on Qt's stack here.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one override, taken back once";
        hideCursorUntilHidden(cursor);
        EXPECT_TRUE(cursorBlank());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a hidden cursor is given back on destruction";
}

TEST(QtDisplayTest, ReadsThePrimaryScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QtDisplay display;
    EXPECT_EQ(display.bitsPerPixel(), screen->depth());
    EXPECT_EQ(display.planes(), 1);
    // The rectangle starts at 0, 0 wherever the screen lies on the desktop; its size alone comes
    // from the screen.
    EXPECT_EQ(
        display.desktopRect(), (Rect { 0, 0, screen->geometry().width(), screen->geometry().height() }));
    // The values below hold for a screen without a palette, so the test first makes sure that it
    // has more than 8 bits per pixel.
    ASSERT_GT(screen->depth(), 8) << "the offscreen screen is a true-colour one";
    EXPECT_FALSE(display.hasPaletteCapability());
    EXPECT_EQ(display.paletteSize(), 0);
    EXPECT_EQ(display.numColors(), -1);
}

// The screens in the desktop's logical pixels with their device pixels, the
// primary first, each keeping its id from one call to the next.
TEST(QtDisplayTest, GivesEveryScreenWithItsRatioAndAStableId)
{
    QtDisplay display;
    const std::vector<Screen> screens = display.screens();
    // Equal sizes, together with the primary screen that exists while Qt runs with a display, make
    // the call to front() below valid.
    ASSERT_EQ(screens.size(), std::size_t(QGuiApplication::screens().size()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const Screen& first = screens.front();
    const QRect area = primary->geometry();
    // QRect's right() and bottom() are the last pixel inside, one less than the edge Rect holds. A
    // screen 800 wide at 0 has right() 799, and the edge is 800.
    EXPECT_EQ(first.geometry, (Rect { area.left(), area.top(), area.right() + 1, area.bottom() + 1 }));
    EXPECT_EQ(first.pixelRatio, primary->devicePixelRatio());
    // Device pixels are logical pixels times the ratio, rounded: 1280 at a ratio of 1.5 gives
    // 1920.
    EXPECT_EQ(first.pixels.width, qRound(area.width() * primary->devicePixelRatio()));
    EXPECT_EQ(first.pixels.height, qRound(area.height() * primary->devicePixelRatio()));
    EXPECT_EQ(first.depth, primary->depth());
    EXPECT_NE(first.id, Screen {}.id) << "the stand-in's id is for no real screen";
    EXPECT_EQ(display.screens(), screens);
    EXPECT_EQ(QtDisplay().screens().front().id, first.id)
        << "ids belong to the screens, not to one QtDisplay";
}

// Pressing the key without a display must simply return. The state of the light is then nullopt,
// unknown, and not false, which would claim that it is off.
TEST(X11KeyboardLightTest, DoesNothingWithoutAnXDisplay)
{
    X11KeyboardLight light;
    EXPECT_FALSE(light.available());
    light.pressScrollLock();
    EXPECT_EQ(light.scrollLockLit(), std::nullopt);
}

// One row of the table: the flags passed in, the icon and buttons they must produce, the button
// the test clicks, and the answer that click must give.
struct BoxCase {
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int answer;
};

TEST(QtMessageBoxesTest, FlagsGiveIconButtonsAndAnswersAndTheTextStaysPlain)
{
    const BoxCase cases[] = {
        { mb::kOkStop, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, mb::kAnswerOk },
        { mb::kYesNoStop, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
            mb::kAnswerYes },
        { mb::kYesNoStop, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
            mb::kAnswerNo },
        { mb::kYesNoQuestion, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
            mb::kAnswerNo },
        { mb::kYesNoExclamation, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
            mb::kAnswerYes },
    };
    // Holds markup and line breaks on purpose: shown as rich text, the tags would vanish and turn
    // the x bold.
    const std::string text = "<b>x</b>.dst\n\nSlide show file open error!";
    QtMessageBoxes boxes("Lumaro");
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.flags);
        bool seen = false;
        // Registered before the call to messageBox, which does not return until the box is
        // answered. The captured locals outlive the callback because it runs within that call.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Lumaro");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text().toStdString(), text);
            EXPECT_TRUE(box->isModal());
            QAbstractButton* button = box->button(c.press);
            EXPECT_NE(button, nullptr);
            // If the expected button is missing, the box is still ended, so the failure is
            // reported and the loop goes on.
            if (button)
                button->click();
            else
                box->done(0);
        });
        EXPECT_EQ(boxes.messageBox(text, c.flags), c.answer);
        // The checks in the callback count for nothing if it did not run, so its running is
        // checked too.
        EXPECT_TRUE(seen);
    }
}

// No owner is passed to the boxes; they have to find the active window themselves when the box
// opens, hence the wait for activation.
TEST(QtMessageBoxesTest, OwnedByTheActiveWindow)
{
    InputRecorder show;
    show.show();
    show.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&show));
    QtMessageBoxes boxes("Lumaro");
    QWidget* owner = nullptr;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.messageBox("x", mb::kOkStop);
    EXPECT_EQ(owner, &show);
}

TEST(QtMessageBoxesTest, GetsItsKeysWhileAPumpIsActive)
{
    QtEventPump pump;
    // Given the pump, the boxes can stop its key capture while a box is up. The N typed below
    // would otherwise end in the pump's queue and the box would stay unanswered.
    QtMessageBoxes boxes("Lumaro", &pump);
    PumpScope scope(pump);
    // Should the pump swallow Esc, this ends the box another way so that the
    // test fails instead of hanging; it dies with the test.
    QTimer fallback;
    fallback.setSingleShot(true);
    whenShown<QMessageBox>([&fallback](QMessageBox* box) {
        // The fallback answers Yes where No is expected, so a box ended this way fails the test.
        // The box is the context of the connection, which therefore goes with it, and a later
        // time-out does nothing.
        QObject::connect(&fallback, &QTimer::timeout, box, [box] { box->button(QMessageBox::Yes)->click(); });
        fallback.start(500);
        QTest::keyClick(box, Qt::Key_N);
    });
    EXPECT_EQ(boxes.messageBox("Continue slide show?", mb::kYesNoStop), mb::kAnswerNo);
    Message message;
    EXPECT_FALSE(pump.peekMessage(message)) << "the box's keys are not queued for the pump";
}

// The widget a typed key goes to: the box's focused button, else the box.
QWidget* keyTarget(QMessageBox* box)
{
    QWidget* focus = box->focusWidget();
    return focus ? focus : box;
}

// A Yes/No question takes an explicit answer: neither Esc nor a close request
// ends it, no close box is offered, and Enter answers Yes. An OK box still
// closes on Esc.
TEST(QtMessageBoxesTest, OnlyBoxesWithoutAQuestionCloseOnEscOrTheCloseBox)
{
    struct Case {
        unsigned flags;
        bool closes; // on Esc and on a close request
        // For a question this is the answer to the Enter that follows the failed attempt to close,
        // not an answer to Esc.
        int answer;
    };
    const Case cases[] = {
        { mb::kOkStop, true, mb::kAnswerOk },
        { mb::kYesNoStop, false, mb::kAnswerYes },
        { mb::kYesNoQuestion, false, mb::kAnswerYes },
        { mb::kYesNoExclamation, false, mb::kAnswerYes },
    };
    QtMessageBoxes boxes("Lumaro");
    for (const Case& c : cases) {
        for (const bool byEsc : { true, false }) {
            SCOPED_TRACE(std::to_string(c.flags) + (byEsc ? " Esc" : " close request"));
            // For a question both starting values are the failing ones, so a callback that did not
            // run cannot let a case pass.
            bool stayedUp = false;
            bool closeBoxOffered = true;
            whenShown<QMessageBox>([&](QMessageBox* box) {
                closeBoxOffered = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                if (byEsc)
                    QTest::keyClick(keyTarget(box), Qt::Key_Escape);
                else
                    box->close();
                // Taken right after the attempt to close. An OK box is already gone here and gets
                // no Enter; it also has no No button, so the last step passes it by.
                stayedUp = box->isVisible();
                if (stayedUp)
                    QTest::keyClick(keyTarget(box), Qt::Key_Return);
                // Should Enter not answer, end the box so that the test fails instead of hanging.
                if (QAbstractButton* no = box->button(QMessageBox::No); no && box->isVisible())
                    no->click();
            });
            EXPECT_EQ(boxes.messageBox("Continue slide show?", c.flags), c.answer);
            EXPECT_EQ(stayedUp, !c.closes);
            EXPECT_EQ(closeBoxOffered, c.closes);
        }
    }
}

// Over a full-screen window (a running show) the box leaves that window the
// keyboard, refusing it itself and asking no window-manager modality, which
// would hand it the keyboard; the keys typed at the window answer the box.
TEST(QtMessageBoxesTest, BoxOverAFullScreenWindowAnswersTheKeysTypedAtThatWindow)
{
    QWidget show;
    show.showFullScreen();
    show.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&show));
    QtMessageBoxes boxes("Lumaro");
    bool leavesTheKeyboard = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    whenShown<QMessageBox>([&](QMessageBox* box) {
        leavesTheKeyboard = box->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
            && box->windowModality() == Qt::NonModal;
        // Should the key not reach the box, end it another way so that the
        // test fails instead of hanging.
        QObject::connect(&fallback, &QTimer::timeout, box, [box] { box->button(QMessageBox::Yes)->click(); });
        fallback.start(1000);
        // The key is typed at the show's window, not at the box, so the answer No proves that it
        // was passed on.
        QTest::keyClick(&show, Qt::Key_N);
    });
    EXPECT_EQ(boxes.messageBox("Continue slide show?", mb::kYesNoStop), mb::kAnswerNo);
    EXPECT_TRUE(leavesTheKeyboard);
}

class QtFileDialogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QTemporaryDir folder;
    // Serves as the parent the dialog should take; it is not shown, since being a parent does not
    // require it.
    QWidget mainWindow;
};

TEST_F(QtFileDialogTest, OffersTheShowFiltersAndAcceptsANameThatDoesNotExist)
{
    // The parent comes from a function, so it can be asked for when a dialog opens and need not be
    // fixed beforehand.
    QtFileDialog dialog([this] { return &mainWindow; });
    const QString missing = folder.filePath("new show.dst");
    // Should the dialog refuse the name (with a box of its own), this ends
    // both so that the test fails instead of hanging.
    QTimer fallback;
    fallback.setSingleShot(true);
    whenShown<QFileDialog>([&](QFileDialog* open) {
        QObject::connect(&fallback, &QTimer::timeout, open, [open] {
            // The refusal would be a message box of its own on top of the dialog, so that one is
            // closed first and the file dialog then rejected.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* complaint = qobject_cast<QMessageBox*>(widget))
                    complaint->done(QMessageBox::Ok);
            }
            open->reject();
        });
        fallback.start(2000);
        EXPECT_EQ(open->parentWidget(), &mainWindow);
        EXPECT_EQ(open->nameFilters(), (QStringList { "Slide Show Files (*.dst *.lst)", "All Files (*)" }));
        EXPECT_EQ(open->selectedNameFilter(), "Slide Show Files (*.dst *.lst)");
        EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
        open->selectFile(missing);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual and still runs the file dialog's version.
        static_cast<QDialog*>(open)->accept(); // the file dialog's own checks run
    });
    EXPECT_EQ(dialog.getOpenFileName(), missing.toStdString());
}

// Made without a function for the parent, so this also covers a dialog that has none. Cancelling
// gives nullopt, which a caller can tell from an empty name.
TEST_F(QtFileDialogTest, CancelAnswersNothing)
{
    QtFileDialog dialog;
    whenShown<QFileDialog>([](QFileDialog* open) { open->reject(); });
    EXPECT_EQ(dialog.getOpenFileName(), std::nullopt);
}

TEST(QtPlatformTest, ServicesAreTheOwnedObjects)
{
    QTemporaryDir folder;
    // An explicit file keeps the write below out of the user's own settings.
    QtPlatform qt({ "Lumaro", folder.filePath("profile.ini").toStdString() });
    Platform services = qt.services();
    // Compares addresses, because services() must hand out references to the objects qt owns; a
    // second pump or cursor would keep a count of its own.
    EXPECT_EQ(&services.pump, &qt.pump());
    EXPECT_EQ(&services.cursor, &qt.cursor());
    EXPECT_EQ(&services.light, &qt.light());
    services.profile.writeInt("Settings", "delay", 7);
    EXPECT_EQ(qt.profile().location(), folder.filePath("profile.ini").toStdString());
    EXPECT_EQ(services.profile.readInt("Settings", "delay", 5), 7);
}

} // namespace
