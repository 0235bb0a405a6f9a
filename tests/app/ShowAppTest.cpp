#include "app/ShowApp.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/MainWindow.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"

namespace {

using platform::scripted::ScriptedPlatform;

// Counts the key releases that reach a widget.
class ReleaseCounter : public QObject {
public:
    int releases = 0;

protected:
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
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        QFile list("lumaro.dst");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkdir("runtime");
        QFile::setPermissions("runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QDir("runtime").absolutePath().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", previousRuntime_);
        QDir::setCurrent(previous_);
    }

    MainWindow& startActive(ShowApp& app)
    {
        EXPECT_TRUE(app.startUp());
        MainWindow& window = *app.mainWindow();
        window.activate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    static void pressAndRelease(
        MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(window.windowHandle(), key, modifiers);
        QTest::keyRelease(window.windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }

    ScriptedPlatform platform_;
    QTemporaryDir folder_;
    QString previous_;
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

    ScriptedPlatform secondPlatform;
    ShowApp second(secondPlatform.services());
    EXPECT_FALSE(second.startUp());
    EXPECT_EQ(second.mainWindow(), nullptr);
    EXPECT_TRUE(secondPlatform.boxes.shown().empty());
    EXPECT_TRUE(secondPlatform.profile.empty()) << "the second copy reads and writes nothing";

    QElapsedTimer timer;
    timer.start();
    while (!window.isVisible() && timer.elapsed() < 2000) {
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
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyPress(other.windowHandle(), Qt::Key_F2);
    QTest::keyRelease(other.windowHandle(), Qt::Key_F2);
    QTest::keyPress(other.windowHandle(), Qt::Key_F8);
    QTest::keyRelease(other.windowHandle(), Qt::Key_F8);
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform_.boxes.shown().empty());
    EXPECT_TRUE(window.isVisible());
}

struct SilentCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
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

} // namespace
