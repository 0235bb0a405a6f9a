#pragma once

#include <memory>
#include <string>

#include <QtCore/QObject>

#include "app/CommandLine.h"
#include "app/CommandLineShow.h"
#include "app/FunctionKeyRouter.h"
#include "base/ShowOptions.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"

class MainWindow;
class QKeyEvent;

// The application object: names the profile root, lets one copy run per user,
// creates and shows the main window, and routes the F2 and F8 releases to it
// as commands wherever the keyboard focus is among the program's windows.
// A later start comes to it through the single-instance socket: the main
// window comes forward and, in full mode while the program is idle, moves to
// the folder and show that start was given.
//
// The platform services are borrowed and must outlive the object; the main
// window is owned and ends with it. Make it after the QApplication.
class ShowApp : public QObject {
public:
    explicit ShowApp(platform::Platform services);
    ~ShowApp() override;

    enum class StartUp {
        Running, // the main window is up: run the event loop
        HandedOver, // a running copy took the start: end with status 0
        NoAnswer, // a running copy holds the lock but never answered: end
    };

    // Runs once before the event loop. handOverPath (absolute; empty: none)
    // goes to a copy that already runs; otherwise the main window comes up
    // with startShowFile (absolute; empty: the profile's) as its show in full
    // mode, and commandLineOptions ranked over the header's and the profile's.
    // The working folder is already the one to start in.
    // quietStart: as MainWindow's.
    StartUp startUp(const std::string& handOverPath = {}, const std::string& startShowFile = {},
        const OptionTexts& commandLineOptions = {}, bool quietStart = false);

    // After a successful startUp: what the command line asks of the first
    // copy beyond its place: its delay and, with --play, the show started at
    // once (from the event loop); with --exit the program then ends, status
    // 0, or 1 when the show could not start.
    void followCommandLine(const CommandLine& commandLine, PictureRecogniser recognises);

    // Null before a successful startUp.
    MainWindow* mainWindow() const { return mainWindow_.get(); }

protected:
    // Sees every event of the application; never consumes one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void routeFunctionKeys(const QKeyEvent& key);
    void onLaterStart(const std::string& path);
    void onStep(const std::string& step);
    void playAtStart(bool exitAfter);
    void bringMainWindowForward();
    bool busy() const;

    platform::Platform services_;
    platform::SingleInstance singleInstance_;
    FunctionKeyRouter router_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<CommandLineShow> commandLineShow_;
};
