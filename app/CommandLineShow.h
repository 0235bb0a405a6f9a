#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "show/PictureSources.h"
#include "show/RunList.h"

class MainWindow;

// The show --play starts: the current show, or one made for this run of the
// pictures and folders the command line named (standard input's paths in
// place of "-"), written to a run list that lives as long as this object.
// What cannot be used is told on standard error, once, when the show is
// made; a show that rereads lists its sources again at every pass end.
class CommandLineShow {
public:
    // sources: standard input already read in place of "-" (expandStandardInput).
    CommandLineShow(PlayRequest request, PictureRecogniser recognises);

    // Plays it on window (borrowed for the call); true when a show played.
    // A show of no pictures does not start, unless it rereads (it then waits
    // for pictures to come).
    bool play(MainWindow& window, bool rereads);

    // Replaces each "-" among request.sources with the paths stream lists.
    // Problems go to standard error.
    static void expandStandardInput(PlayRequest& request, std::FILE* stream);

private:
    void rereadSources();

    PlayRequest request_;
    PictureRecogniser recognises_;
    std::unique_ptr<RunList> list_;
};
