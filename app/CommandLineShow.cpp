/*
 * Turns a play request's sources into a show on the main window. The sources are listed as
 * pictures and written to a run list, whose path the window plays; a callback handed over with
 * that path repeats the listing into the same list. Each "-" has to be expanded before the
 * constructor takes the request, because play lists the sources as they stand.
 */
#include "app/CommandLineShow.h"

#include <cstdio>

#include "app/MainWindow.h"

namespace {

void tell(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems)
        std::fprintf(stderr, "lumaro: %s\n", problem.c_str());
}

} // namespace

CommandLineShow::CommandLineShow(PlayRequest request, PictureRecogniser recognises)
    : request_(std::move(request))
    , recognises_(std::move(recognises))
{ }

void CommandLineShow::expandStandardInput(PlayRequest& request, std::FILE* stream)
{
    std::vector<std::string> sources;
    std::vector<std::string> problems;
    bool read = false;
    for (const std::string& source : request.sources) {
        if (source != "-") {
            sources.push_back(source);
            continue;
        }
        // Standard input ends once: a second "-" lists nothing more.
        if (!read) {
            const std::vector<std::string> listed = readPathList(stream, request.nulSeparated, problems);
            sources.insert(sources.end(), listed.begin(), listed.end());
            read = true;
        }
    }
    tell(problems);
    request.sources = std::move(sources);
}

bool CommandLineShow::play(MainWindow& window, bool rereads)
{
    if (request_.sources.empty())
        return window.startShow();
    const PictureListing listing = listPictures(request_.sources, request_.recursive, recognises_);
    tell(listing.problems);
    if (listing.pictures.empty() && !rereads) {
        std::fputs("lumaro: no pictures to play\n", stderr);
        return false;
    }
    std::string error;
    list_ = RunList::create(error);
    // A null list_ means creation failed and error has the reason; otherwise the write failed and
    // the list's path is told.
    if (!list_ || !list_->write(listing.pictures)) {
        std::fprintf(stderr, "lumaro: cannot write the show's list: %s\n",
            list_ ? list_->path().c_str() : error.c_str());
        return false;
    }
    return window.startListShow(list_->path(), [this] { rereadSources(); });
}

void CommandLineShow::rereadSources()
{
    // play sets list_ before it hands out this callback, so it is not null here. Problems of the
    // new listing are dropped.
    list_->write(listPictures(request_.sources, request_.recursive, recognises_).pictures);
}
