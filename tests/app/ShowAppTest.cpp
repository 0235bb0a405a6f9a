/*
 * Runs the whole application object with real Qt windows on a scripted platform, whose message
 * boxes, profile and pump the tests read and steer. The fixture sets up the working folder and the
 * runtime folder before a test builds its ShowApp, because start-up depends on both. The tests
 * then cover a plain start, the routing of function keys, show files given at start, and a second
 * start that hands over to the first. Two copies live in one process and one thread here, so the
 * first sees a request only when the test processes events.
 */
#include "app/ShowApp.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/MainWindow.h"
#include "base/ShowState.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"
#include "show/ProfileKeys.h"
#include "tests/app/ShowFolder.h"

namespace {

using platform::scripted::ScriptedPlatform;

// How long the running copy may take to come forward: it does in
// milliseconds, but a sanitizer build on a loaded machine can be slow.
constexpr int kPatienceMs = 10000;

// Counts the key releases that reach a widget.
class ReleaseCounter : public QObject {
public:
    int releases = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not change what is
    // tested.
    bool eventFilter(QObject*, QEvent* event) override
    {
        releases += event->type() == QEvent::KeyRelease;
        return false;
    }
};

// Each test runs in a folder of its own with an empty "lumaro.dst", and with
// a runtime folder of its own, so that its single-instance socket meets no
// other program's.
class ShowAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This must come first: "runtime" is a relative name, so it is made inside the test's
        // folder and is removed with it.
        ASSERT_NO_FATAL_FAILURE(folder_.enter());
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkdir("runtime");
        // Only the owner may use the folder, as is required of an XDG runtime folder.
        QFile::setPermissions("runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QDir("runtime").absolutePath().toLocal8Bit());
    }
    // Runs after the test body, so the ShowApp objects local to it are already gone when the
    // variable changes back.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previousRuntime_); }

    // Starts the app and waits until its window is active, so that keys sent afterwards have a
    // focus to go to. The reference is to the app's own window: use it only while the app lives.
    // The checks are EXPECTs because an ASSERT cannot stand in a function that returns a value.
    MainWindow& startActive(ShowApp& app, const std::string& showFile = {})
    {
        EXPECT_EQ(app.startUp(showFile, showFile), ShowApp::StartUp::Running);
        MainWindow& window = *app.mainWindow();
        window.activate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    static void pressAndRelease(
        MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The keys go to the native window rather than to a widget, so Qt delivers them as it does
        // real ones, by way of the focus widget.
        QTest::keyPress(window.windowHandle(), key, modifiers);
        QTest::keyRelease(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }

    ScriptedPlatform platform_;
    ShowFolder folder_;
    QByteArray previousRuntime_;
};

TEST_F(ShowAppTest, StartUpShowsTheMainWindowAndNamesTheProfileRoot)
{
    ShowApp app(platform_.services());
    MainWindow& window = startActive(app);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QCoreApplication::organizationName(), "Tessaline");
}

TEST_F(ShowAppTest, ASecondStartBringsTheHiddenFirstForwardAndMakesNoWindow)
{
    ShowApp first(platform_.services());
    MainWindow& window = startActive(first);
    window.hide(); // as during a show

    // A platform of its own makes any box or profile entry below the second copy's doing.
    ScriptedPlatform secondPlatform;
    ShowApp second(secondPlatform.services());
    EXPECT_EQ(second.startUp(), ShowApp::StartUp::HandedOver);
    EXPECT_EQ(second.mainWindow(), nullptr);
    EXPECT_TRUE(secondPlatform.boxes.shown().empty());
    EXPECT_TRUE(secondPlatform.profile.empty()) << "the second copy reads and writes nothing";

    QElapsedTimer timer;
    timer.start();
    // The second start has returned, but the first copy acts on the request only in this loop. The
    // time limit turns a lost request into a failed check instead of a hang.
    while (!window.isVisible() && timer.elapsed() < kPatienceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(ShowAppTest, F2ReleaseAsksTheDistributionQuestionAndReachesTheFocusedControl)
{
    ShowApp app(platform_.services());
    MainWindow& window = startActive(app);
    QWidget* path = window.controlPanel()->control(res::panel::kPathEdit);
    path->setFocus();
    ReleaseCounter counter;
    path->installEventFilter(&counter);

    // The answer is set before the key, because the question comes up while the key's events are
    // processed.
    platform_.boxes.answerNo();
    pressAndRelease(window, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_EQ(platform_.boxes.shown().size(), 1u);
    EXPECT_EQ(platform_.boxes.shown()[0].text, "Create distribution file for lumaro.dst?");
    EXPECT_GE(counter.releases, 1) << "the routing must not swallow the release";
}

TEST_F(ShowAppTest, FunctionKeysInAnotherWindowAreThatWindowsOwn)
{
    ShowApp app(platform_.services());
    MainWindow& window = startActive(app);
    // Without a parent this is a window of its own, with its own native handle once it is shown.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyPress(other.windowHandle(), Qt::Key_F2);
    QTest::keyRelease(other.windowHandle(), Qt::Key_F2);
    QTest::keyPress(other.windowHandle(), Qt::Key_F8);
    QTest::keyRelease(other.windowHandle(), Qt::Key_F8);
    QCoreApplication::processEvents();
    // No box means that F2 asked nothing; the main window still in view means that F8 did not hide
    // it for a show.
    EXPECT_TRUE(platform_.boxes.shown().empty());
    EXPECT_TRUE(window.isVisible());
}

struct SilentCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The keys arrive between beginPump() and endPump().
    bool pumpActive;
};

class SilentKeyTest : public ShowAppTest, public testing::WithParamInterface<SilentCase> { };

TEST_P(SilentKeyTest, RoutesNothing)
{
    ShowApp app(platform_.services());
    MainWindow& window = startActive(app);
    if (GetParam().pumpActive) {
        platform_.pump.beginPump();
    }
    pressAndRelease(window, GetParam().key, GetParam().modifiers);
    if (GetParam().pumpActive) {
        platform_.pump.endPump();
    }
    // Events are processed once more after the pump has ended, so a key that was merely put off
    // until then would show up too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform_.boxes.shown().empty());
    EXPECT_TRUE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, SilentKeyTest,
    testing::Values(SilentCase { "AltF2", Qt::Key_F2, Qt::AltModifier, false },
        SilentCase { "AltF8", Qt::Key_F8, Qt::AltModifier, false },
        SilentCase { "F2WhileAPumpRuns", Qt::Key_F2, Qt::NoModifier, true },
        SilentCase { "F8WhileAPumpRuns", Qt::Key_F8, Qt::NoModifier, true },
        SilentCase { "F1", Qt::Key_F1, Qt::NoModifier, false }),
    [](const testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// A distribution file of its own in a folder of its own, below the test's.
QString writeShow(const QString& folder, const QString& name, int delay)
{
    // Makes missing parent folders as well, and does no harm when the folder is already there from
    // an earlier call.
    QDir().mkpath(folder);
    QString path = QDir(folder).absoluteFilePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The delay tells the files apart: a test that writes 7 and 3 sees from the panel which one
    // was loaded. The picture is only named here, not created.
    file.write(QString("[Settings]\nname=Ann Lee\ndelay=%1\nloop=0\ndisplay name=0\n\n[ImageFiles]\na.png\n")
                   .arg(delay)
                   .toUtf8());
    // The path is absolute, so it stays good when the working folder changes. The file closes on
    // return, so its text is on disk before an app reads it.
    return path;
}

std::string panelText(MainWindow& window, int control)
{
    return window.controlPanel()->controlText(control);
}

// The start as main() makes it for "lumaro SHOW-FILE": the working folder is
// the file's, the file the show.
TEST_F(ShowAppTest, AShowFileGivenAtStartIsTheCurrentShowInItsFolder)
{
    const QString show = writeShow(folder_.filePath("elsewhere"), "summer.dst", 7);
    ASSERT_TRUE(QDir::setCurrent(folder_.filePath("elsewhere")));
    ShowApp app(platform_.services());
    MainWindow& window = startActive(app, show.toStdString());
    // No "lumrest.dst" lies in this folder, so the start is a full one.
    EXPECT_EQ(window.state().restricted, 0);
    EXPECT_EQ(window.state().file.showPath.str(), show.toStdString());
    EXPECT_EQ(panelText(window, res::panel::kPathEdit), show.toStdString());
    EXPECT_EQ(panelText(window, res::panel::kDelayEdit), "7")
        << "a distribution file's settings come with it";
    EXPECT_EQ(platform_.profile.value(profile::kSection, profile::kSlideShow), show.toStdString());
    EXPECT_TRUE(platform_.boxes.shown().empty());
}

TEST_F(ShowAppTest, InRestrictedModeAShowFileGivenAtStartOnlyChoosesTheFolder)
{
    const QString show = writeShow(folder_.filePath("client"), "summer.dst", 7);
    // This file's presence in the working folder is what restricts the start. Its delay of 3 must
    // win over the 7 of the file that was named.
    writeShow(folder_.filePath("client"), "lumrest.dst", 3);
    ASSERT_TRUE(QDir::setCurrent(folder_.filePath("client")));
    ShowApp app(platform_.services());
    ASSERT_EQ(app.startUp(show.toStdString(), show.toStdString()), ShowApp::StartUp::Running);
    MainWindow& window = *app.mainWindow();
    EXPECT_EQ(window.state().restricted, 1);
    EXPECT_EQ(window.state().file.showPath.str(), "lumrest.dst");
    EXPECT_EQ(panelText(window, res::panel::kDelayEdit), "3");
    // The profile has no entry for the show: neither the file given nor the restricted one was
    // recorded.
    EXPECT_FALSE(platform_.profile.value(profile::kSection, profile::kSlideShow));
}

struct HandOverCase {
    const char* name;
    bool restricted; // the running copy's mode
    bool busy; // one of the program's own pumps runs (a show, the About box)
    bool file; // the later start names a show file, else its folder
    bool moves; // the running copy changes folder and show
};

class HandOverTest : public ShowAppTest, public testing::WithParamInterface<HandOverCase> { };

// The later start's folder holds a distribution file by the default name
// (delay 9) and another (delay 8): a folder start finds the first, a file
// start opens the second.
TEST_P(HandOverTest, ALaterStartMovesAnIdleFullCopyOnly)
{
    const HandOverCase& test = GetParam();
    // Written before the first copy starts, since its mode comes from what it finds in its folder
    // then.
    if (test.restricted) {
        writeShow(folder_.path(), "lumrest.dst", 3);
    }
    const QString target = folder_.filePath("target");
    writeShow(target, "lumaro.dst", 9);
    const QString show = writeShow(target, "winter.dst", 8);
    const QString before = QDir::currentPath();

    ShowApp first(platform_.services());
    MainWindow& window = startActive(first);
    const std::string pathBefore = panelText(window, res::panel::kPathEdit);
    // Hidden first, so that the window coming into view proves that the request arrived.
    window.hide();
    // The pump begins only after the start, so the copy is busy when the request comes but was
    // idle while it set itself up.
    if (test.busy) {
        platform_.pump.beginPump();
    }
    ScriptedPlatform secondPlatform;
    ShowApp second(secondPlatform.services());
    const QString given = test.file ? show : target;
    EXPECT_EQ(second.startUp(given.toStdString()), ShowApp::StartUp::HandedOver);
    // The copy comes forward in every row, even when it is busy or restricted; only the move
    // depends on its state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, kPatienceMs)) << "the copy comes forward";
    // Handles what may still be queued after the window has appeared. It runs before endPump(), so
    // a busy copy is still busy for it.
    QCoreApplication::processEvents();
    if (test.busy) {
        platform_.pump.endPump();
    }

    // The current folder is reported with symbolic links resolved, so the target must be too, or a
    // linked temporary folder would fail the comparison.
    EXPECT_EQ(QDir::currentPath(), test.moves ? QDir(target).canonicalPath() : before);
    if (!test.moves) {
        EXPECT_EQ(panelText(window, res::panel::kPathEdit), pathBefore);
    } else if (test.file) {
        // The delays show which file was opened: 8 is "winter.dst", named by the start, and 9
        // below is "lumaro.dst", found in the folder. The file is kept by its full path, the
        // folder's default by its bare name.
        EXPECT_EQ(panelText(window, res::panel::kPathEdit), show.toStdString());
        EXPECT_EQ(panelText(window, res::panel::kDelayEdit), "8");
    } else {
        EXPECT_EQ(window.state().file.showPath.str(), "lumaro.dst");
        EXPECT_EQ(window.state().file.distributorName.str(), "Ann Lee");
        EXPECT_EQ(panelText(window, res::panel::kDelayEdit), "9");
    }
    EXPECT_TRUE(platform_.boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, HandOverTest,
    testing::Values(HandOverCase { "FileToIdleFullCopy", false, false, true, true },
        HandOverCase { "FolderToIdleFullCopy", false, false, false, true },
        HandOverCase { "FileDuringAShow", false, true, true, false },
        HandOverCase { "FolderDuringAShow", false, true, false, false },
        HandOverCase { "FileToRestrictedCopy", true, false, true, false }),
    [](const testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace
