#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/ShowState.h"
#include "picture/SlidePresenter.h"
#include "platform/Platform.h"
#include "playback/Caption.h"
#include "playback/ShowDecodeWatch.h"
#include "playback/ShowHost.h"
#include "playback/ShowScreen.h"
#include "playback/ShuffleOrder.h"
#include "playback/SlideTimer.h"
#include "show/ShowStartSettings.h"

class ShowFile;

// The whole of a slide show, from the Start command to the moment the desktop
// is given back: it prepares the screen (the one holding the main window,
// followed to another should it go away: ShowScreen), walks the lines of the
// current slide-show file pass after pass, checks and decodes each picture,
// hands it to the wait between slides, steps back on request, and finally
// restores the desktop and the main window. It draws nothing itself.
//
// Every way out of a running show (the end of the file without loop, a stop
// key, a No answer, a read error, a stop request) passes through the same end
// steps: the Scroll Lock light put back if the show was paused, the cursor
// shown, the presentation ended, the screen saver given back (held off since
// the main window was hidden), the caption bar hidden, the file closed, and
// the main window restored and activated.
//
// The platform's pump is active from the start steps to the end steps, so
// the keys typed at any moment of the show reach its queue in order.
//
// Pictures decoded in another process are waited for with the pump running
// (ShowDecodeWatch): a stop key or request that outruns a long decode ends
// the show without showing the picture or asking about it.
//
// Every reference is borrowed and must outlive the runner. The runner owns
// the wait between slides, and with it the record of the slide on the screen,
// for its own lifetime: keep it for the life of the process.
class SlideShowRunner {
public:
    SlideShowRunner(ShowState& state, ShowStartSettings& settings, ShowHost& host, Caption& caption,
        SlidePresenter& presenter, const platform::Platform& services);
    ~SlideShowRunner();
    SlideShowRunner(const SlideShowRunner&) = delete;
    SlideShowRunner& operator=(const SlideShowRunner&) = delete;

    // The handler of the Start command. Returns at once while a show is in
    // progress; otherwise takes the settings, adopts the panel's file and,
    // when that file opens, plays it to its end. Reports its failures to the
    // user. True when a show was played.
    bool runSlideShow();

    // Plays a list made for this run (the pictures and folders of the command
    // line) as Start plays the current file: the panel's settings are taken
    // and stored, but the current file and the profile's show stay as they
    // are. rereadSources (may be empty) writes the list at listPath afresh
    // from its sources; a show that rereads calls it at each pass end. True
    // when a show was played.
    bool runListShow(const std::string& listPath, std::function<void()> rereadSources);

    // A step from outside the keyboard, acting as its key (SlideTimer);
    // nothing between shows.
    void remoteStep(RemoteStep step);

    // True from the moment a show has opened its file until its end steps
    // are done, the final hold of a show without loop included (running is
    // already clear then): while it is true the run loop is on the stack, and
    // the objects it borrows must stay.
    bool inProgress() const { return inProgress_; }

    // Ends the show in progress from a handler that its wait dispatches (the
    // main window's close request): the wait returns at once, the final hold
    // too, and the run loop goes through its end steps. The Qt wait wakes for
    // posted work, so post something (a queued call) when the request does
    // not come with input. Does nothing between shows.
    void requestStop();

private:
    enum class PassEnd {
        ShowOver,
        NextPass,
        SamePass,
        PassBegun, // the next pass has begun already (a show read again)
    };

    bool play(const std::string& path, bool isDistribution);
    void resetFlags();
    void playPasses(ShowFile& file);
    void walkPictureLines(ShowFile& file);
    void processLine(ShowFile& file);
    std::string captionFor(const std::string& path, const ShowFile& file) const;
    void askAboutBadLine(ShowFile& file, bool blank);
    void askAboutPicture(ShowFile& file, std::string_view format, const std::string& path);
    void askToContinue(ShowFile& file, std::string message);
    PassEnd endPass(ShowFile& file);
    PassEnd holdLastSlide(ShowFile& file);
    PassEnd readShowAgain(ShowFile& file);
    void reportReadError(const ShowFile& file);
    void endShow(ShowFile& file);

    ShowState& state_;
    ShowStartSettings& settings_;
    ShowHost& host_;
    Caption& caption_;
    SlidePresenter& presenter_;
    platform::Platform services_;
    ShowScreen screen_; // between the wait and the presenter
    SlideTimer timer_;
    ShuffleOrder shuffle_;
    std::function<void()> rereadSources_; // for the show in progress
    ShowDecodeWatch decodeWatch_;
    bool inProgress_ = false;
};
