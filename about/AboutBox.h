#pragma once

#include <cstdint>
#include <functional>

#include <QtGui/QImage>
#include <QtWidgets/QDialog>

#include "about/FigureSurface.h"
#include "platform/DialogBuilder.h"

namespace platform {
class Display;
class EventPump;
} // namespace platform

class FigureFrames;
class QEventLoop;

// The modal About box on the layout IDD_ABOUTDLG, with its two turning
// figures: the left one at control 1031, its mirror image at 1032.
//
// Lifecycle: created hidden with `animating` off; exec() centres it on the
// desktop and posts the animation command to itself, so the animation starts
// as soon as the modal run takes messages. The animation runs a message pump
// of its own (runFigureAnimation) until the box is hidden, then posts a close
// request. The run ends with 1 through OK and with 2 otherwise: a character
// key, the close box or Alt+F4 hide the box while it animates, and the posted
// close request then ends the run. Nothing is kept between two boxes.
//
// The pump and the display are borrowed and must outlive the box.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    AboutBox(platform::EventPump& pump, const platform::Display& display);
    ~AboutBox() override;

    // The main window's handler of the About command, in its four steps: an
    // About box is created with no parent, runs modally until it is closed,
    // is destroyed, and then the main window's activation step runs. Returns
    // the run's result (1 or 2), which the caller need not use.
    static int onAbout(
        platform::EventPump& pump, const platform::Display& display, const std::function<void()>& activate);

    // The modal run: returns 1 (closed through OK) or 2 (closed otherwise).
    // Unlike QDialog's, the run does not end when the box is hidden: only
    // done() ends it, so that the animation can hide the box and clean up
    // before the posted close request arrives.
    int exec() override;
    // Ends the modal run with a result and hides the box; outside a run it
    // only hides the box.
    void done(int result) override;
    // The OK action: ends the run with 1.
    void accept() override;
    // The Cancel action: while animating, hides the box and nothing else;
    // otherwise ends the run with 2.
    void reject() override;

    // The animation (command 40016): set-up, the frame loop with its own
    // message pump, clean-up. Returns once the box has been hidden. Each
    // frame the pump first lets Qt deliver its pending events (queued calls,
    // clicks, paints), then reads the pump's key messages; on the Qt pump the
    // wait delivers them as well, on the scripted pump only this step does.
    void runFigureAnimation();

    bool animating() const { return animating_ != 0; }
    // What drawing surface 1031 or 1032 shows now (null before the first
    // frame, or for another number).
    QImage surfaceImage(int id) const;

protected:
    // A close request reaches the Cancel action, visible box or not.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initDialog();
    void postCommand(int command);
    void onCommand(int command);
    void animateFrame(FigureFrames& frames, QRgb background, const QRect& fill, int& index);
    void emptyMessageQueue();
    void postCloseRequest();

    platform::EventPump& pump_;
    const platform::Display& display_;
    platform::DialogBuilder controls_;
    FigureSurface& left_;
    FigureSurface& right_;
    std::int32_t animating_ = 0;
    QEventLoop* modalRun_ = nullptr; // the running exec()'s loop, else null
};
