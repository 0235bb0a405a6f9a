#include "app/ShowApp.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <unistd.h>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/WindowResources.h"
#include "platform/QtDisplay.h"
#include "platform/QtKeyMessage.h"
#include "res/Commands.h"
#include "show/ProfileKeys.h"

ShowApp::ShowApp(platform::Platform services)
    : services_(services)
    , singleInstance_(kWindowTitle)
{ }

// The filter goes before the window, so no key seen while the window is
// being destroyed reaches it.
ShowApp::~ShowApp()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

ShowApp::StartUp ShowApp::startUp(const std::string& handOverPath, const std::string& startShowFile,
    const OptionTexts& commandLineOptions, bool quietStart)
{
    QCoreApplication::setOrganizationName(profile::kRoot);
    QCoreApplication::setApplicationName(kWindowTitle);
    // The socket listens before the window exists, so a start made during the
    // construction (while the colour warning waits for an answer, say) does
    // not become a second copy.
    singleInstance_.setStepHandler([this](const std::string& step) { onStep(step); });
    switch (singleInstance_.start(handOverPath, [this](const std::string& path) { onLaterStart(path); })) {
    case platform::SingleInstance::Start::First:
        break;
    case platform::SingleInstance::Start::HandedOver:
        return StartUp::HandedOver;
    case platform::SingleInstance::Start::NoAnswer:
        return StartUp::NoAnswer;
    }
    // Only the main window's close ends the program (see MainWindow); the
    // show's windows and boxes come and go while it is hidden.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Every window without an icon of its own, message boxes and the show's
    // backdrop among them, carries the program's.
    QApplication::setWindowIcon(window_resources::mainIcon());
    mainWindow_ = std::make_unique<MainWindow>(services_, startShowFile, commandLineOptions, quietStart);
    mainWindow_->show();
    mainWindow_->repaint();
    QCoreApplication::instance()->installEventFilter(this);
    return StartUp::Running;
}

void ShowApp::followCommandLine(const CommandLine& commandLine, PictureRecogniser recognises)
{
    if (!mainWindow_)
        return;
    // The header's delay holds in restricted mode, as its other settings do.
    if (!mainWindow_->state().restricted)
        mainWindow_->state().commandLineDelayMs = commandLine.delayMs;
    if (!commandLine.play.play)
        return;
    commandLineShow_ = std::make_unique<CommandLineShow>(commandLine.play, std::move(recognises));
    const bool exitAfter = commandLine.play.exitAfter;
    QMetaObject::invokeMethod(
        this, [this, exitAfter] { playAtStart(exitAfter); }, Qt::QueuedConnection);
}

void ShowApp::playAtStart(bool exitAfter)
{
    if (!mainWindow_)
        return;
    const ShowState& state = mainWindow_->state();
    const bool played = commandLineShow_->play(*mainWindow_, state.settings.loop && state.options.reread);
    if (exitAfter)
        QCoreApplication::exit(played ? 0 : 1);
}

void ShowApp::onStep(const std::string& step)
{
    const std::pair<const char*, RemoteStep> steps[]
        = { { "next", RemoteStep::Next }, { "previous", RemoteStep::Previous },
              { "pause", RemoteStep::PauseToggle }, { "stop", RemoteStep::Stop } };
    for (const auto& [word, remote] : steps) {
        if (mainWindow_ && step == word)
            mainWindow_->remoteStep(remote);
    }
}

// A restricted copy keeps the folder its show was handed out in: its mode was
// settled there at start and cannot follow a move.
void ShowApp::onLaterStart(const std::string& path)
{
    bringMainWindowForward();
    if (path.empty() || !mainWindow_ || busy() || mainWindow_->state().restricted) {
        return;
    }
    std::string error;
    const std::optional<StartPlace> place = startPlaceOf(path, error);
    if (!place || ::chdir(place->folder.c_str()) != 0) {
        return;
    }
    mainWindow_->moveToFolder(place->showFile);
}

// Minimise, then restore: brings the window back on screen and active, also
// while a show has it hidden. Where the program cannot restore what it
// minimised (Wayland), the restore alone shows it and asks for the focus.
void ShowApp::bringMainWindowForward()
{
    if (!mainWindow_) {
        return;
    }
    if (platform::minimisedWindowsComeBack()) {
        mainWindow_->showMinimized();
    }
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

// A show, the About box's animation or a modal box or dialog owns the
// program's attention; changing the show under any of them is not wanted.
bool ShowApp::busy() const
{
    return mainWindow_->showInProgress() || services_.pump.pumpActive() || QApplication::activeModalWidget();
}

bool ShowApp::eventFilter(QObject* watched, QEvent* event)
{
    // Every key event passes its top-level window once before it reaches a
    // widget; looking only there sees each key once. Only the main window's
    // keys count: a key pressed in a message box or a dialog is that box's.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && mainWindow_ && watched == static_cast<QObject*>(mainWindow_->windowHandle())) {
        routeFunctionKeys(static_cast<const QKeyEvent&>(*event));
    }
    return false;
}

void ShowApp::routeFunctionKeys(const QKeyEvent& key)
{
    const int command
        = router_.route(platform::keyMessageOf(key), key.isAutoRepeat(), services_.pump.pumpActive());
    if (command != kNoCommand) {
        MainWindow* window = mainWindow_.get();
        QMetaObject::invokeMethod(
            window, [window, command] { window->onCommand(command); }, Qt::QueuedConnection);
    }
}
