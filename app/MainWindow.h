#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QtWidgets/QMainWindow>

#include "base/ShowOptions.h"
#include "base/ShowState.h"
#include "picture/HelperLibrary.h"
#include "platform/Platform.h"
#include "playback/ShowHost.h"
#include "playback/SlideTimer.h"

class CaptionBar;
class ControlPanel;
class DistributionWriter;
class QMenu;
class SettingsController;
class SlideShowRunner;
class SlideViewer;

// The program's control window: a small fixed-size window titled "Lumaro"
// whose client area below its one-popup menu bar is exactly the control
// panel. It builds the user interface at start, owns the show state and the
// windows of the program, receives the commands and tears everything down on
// close. Each command's logic lives in its own subsystem; this class wires
// them together.
//
// The platform services are borrowed and must outlive the window. The panel,
// the caption bar and the viewer are made once by the constructor and
// released by onClose (or the destructor, whichever comes first).
class MainWindow : public QMainWindow, public ShowHost {
    Q_OBJECT

public:
    // Builds the whole interface, loads the settings and runs the colour-depth
    // warning; the window is still hidden on return. In full mode a non-empty
    // startShowFile is the current show in place of the profile's; the
    // command line's options rank over the header's and the profile's.
    // With quietStart a current file that does not open is not told (the
    // command line has made the show this run plays).
    explicit MainWindow(platform::Platform services, std::string_view startShowFile = {},
        const OptionTexts& commandLineOptions = {}, bool quietStart = false);
    ~MainWindow() override;

    // The message map: Start, Create Distribution File and About; any other
    // command (the Esc accelerator's among them) does nothing.
    void onCommand(int command);

    // The activation step: the window becomes the active one and takes the
    // keyboard, so its accelerators and the panel's controls act at once.
    void activate();

    // Whether a show's run loop is on the stack.
    bool showInProgress() const;

    // Start as F8 does; true when a show was played (it has ended on return).
    bool startShow();
    // Plays a list made for this run in place of the current file
    // (SlideShowRunner::runListShow); true when a show was played.
    bool startListShow(const std::string& listPath, std::function<void()> rereadSources);
    // A step sent by another process, acting as its key; nothing between shows.
    void remoteStep(RemoteStep step);
    // After the working folder has changed under an idle window: a non-empty
    // showFile becomes the current show as if chosen with Browse; otherwise
    // the current show is opened afresh in the new folder (a relative path now
    // names the file there), its header settings taken if it has one.
    void moveToFolder(std::string_view showFile);

    ShowState& state() { return state_; }
    const ShowState& state() const { return state_; }
    ControlPanel* controlPanel() const { return controlPanel_.get(); }
    CaptionBar* captionBar() const { return captionBar_.get(); }
    SlideViewer* viewer() const { return viewer_.get(); }

    // ShowHost: what the run loop asks of the window.
    platform::Rect mainWindowFrame() const override;
    void hideMainWindow() override;
    void restoreMainWindow() override;

protected:
    // A close request: tears everything down and ends the program, or, while
    // a show runs, ends the show first and closes once the run loop has
    // finished.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void createPanel();
    void fitToPanel();
    void centreOnPrimaryScreen();
    void warnColourDepth();

    bool runSlideShow();
    void closeIfAsked();
    void onCreateDistributionFile();
    void onAbout();
    void onInitMenuPopup(QMenu& popup);
    void onClose();
    // Ends a running show as its stop keys do; also a close request to the
    // show's backdrop.
    void stopShow();

    ShowState state_;
    platform::Platform services_;
    HelperLibrary imageLibrary_;
    std::unique_ptr<ControlPanel> controlPanel_;
    std::unique_ptr<CaptionBar> captionBar_;
    std::unique_ptr<SlideViewer> viewer_;
    std::unique_ptr<SettingsController> settings_;
    std::unique_ptr<DistributionWriter> writer_;
    std::unique_ptr<SlideShowRunner> runner_;
    bool distributionItemAdded_ = false;
    bool closePending_ = false;
};
