#include "app/ShowApp.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>

#include "app/MainWindow.h"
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

bool ShowApp::startUp()
{
    QCoreApplication::setOrganizationName(profile::kRoot);
    QCoreApplication::setApplicationName(kWindowTitle);
    if (singleInstance_.signalRunningCopy()) {
        return false;
    }
    // Listening before the window exists keeps a start made during the
    // construction (while the colour warning waits for an answer, say) from
    // becoming a second copy.
    singleInstance_.listen([this] { bringMainWindowForward(); });
    mainWindow_ = std::make_unique<MainWindow>(services_);
    mainWindow_->show();
    mainWindow_->repaint();
    QCoreApplication::instance()->installEventFilter(this);
    return true;
}

// Minimise, then restore: brings the window back on screen and active, also
// while a show has it hidden.
void ShowApp::bringMainWindowForward()
{
    if (!mainWindow_) {
        return;
    }
    mainWindow_->showMinimized();
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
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
