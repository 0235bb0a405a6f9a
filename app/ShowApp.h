#pragma once

#include <memory>

#include <QtCore/QObject>

#include "app/FunctionKeyRouter.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"

class MainWindow;
class QKeyEvent;

// The application object: names the profile root, lets one copy run per user,
// creates and shows the main window, and routes the F2 and F8 releases to it
// as commands wherever the keyboard focus is among the program's windows.
//
// The platform services are borrowed and must outlive the object; the main
// window is owned and ends with it. Make it after the QApplication.
class ShowApp : public QObject {
public:
    explicit ShowApp(platform::Platform services);
    ~ShowApp() override;

    // Runs once before the event loop. False when another copy was running:
    // that copy has been asked to come forward, this process made no window
    // and should end with status 0.
    bool startUp();

    // Null before a successful startUp.
    MainWindow* mainWindow() const { return mainWindow_.get(); }

protected:
    // Sees every event of the application; never consumes one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void routeFunctionKeys(const QKeyEvent& key);
    void bringMainWindowForward();

    platform::Platform services_;
    platform::SingleInstance singleInstance_;
    FunctionKeyRouter router_;
    std::unique_ptr<MainWindow> mainWindow_;
};
