/*
 * Turns named files and folders into one playing list, and separately reads lists of paths from a
 * stream. Each source is made absolute and judged by its file status: a folder is read, sorted and
 * walked, a file goes to the recogniser. Pictures and messages are appended to one shared listing
 * as the walk goes, so sources play in the order given. The set of visited folders spans all
 * sources of a call, so it drops repeated folders as well as loops.
 */
#include "show/PictureSources.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "show/NaturalOrder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPathBytes = 4096;

std::string problem(const std::string& path, const std::string& what)
{
    return path + ": " + what;
}

// Holds what one listing run shares over its sources. The recogniser and the listing are borrowed,
// so both must outlive it.
class Lister {
public:
    Lister(bool recursive, const PictureRecogniser& recognises, PictureListing& listing)
        : recursive_(recursive)
        , recognises_(recognises)
        , listing_(listing)
    { }

    void addSource(const std::string& source)
    {
        std::error_code error;
        const fs::path path = fs::absolute(source, error).lexically_normal();
        const fs::file_status status = fs::status(path, error);
        // Asked before error, since status() can report a missing file through both: the plain
        // message wins over the system's text.
        if (status.type() == fs::file_type::not_found) {
            listing_.problems.push_back(problem(source, "no such file or folder"));
        } else if (error) {
            listing_.problems.push_back(problem(source, error.message()));
        } else if (fs::is_directory(status)) {
            addFolder(path, source);
        } else if (!fs::is_regular_file(status)) {
            listing_.problems.push_back(problem(source, "neither a folder nor a regular file"));
        } else if (recognises_(path.string())) {
            listing_.pictures.push_back(path.string());
        } else {
            listing_.problems.push_back(problem(source, "not a picture this program reads"));
        }
    }

private:
    // The folder's entries in natural order of their names; a folder's own
    // unreadable parts are told once, under the name the user gave.
    void addFolder(const fs::path& folder, const std::string& shownAs)
    {
        if (!firstVisit(folder))
            return;
        std::error_code error;
        std::vector<fs::path> entries;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            entries.push_back(entry->path());
        // A read that breaks off part way drops the whole folder: the entries gathered so far are
        // not played.
        if (error) {
            listing_.problems.push_back(problem(shownAs, error.message()));
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
            return naturalLess(a.filename().string(), b.filename().string());
        });
        for (const fs::path& entry : entries) {
            // status() follows links, so a link to a picture or a folder counts as its target. An
            // entry it fails on is passed over without a message.
            const fs::file_status status = fs::status(entry, error);
            if (error)
                continue;
            if (fs::is_directory(status)) {
                if (recursive_)
                    addFolder(entry, entry.string());
            } else if (fs::is_regular_file(status) && recognises_(entry.string())) {
                listing_.pictures.push_back(entry.string());
            }
        }
    }

    // Folders are known by device and inode: a link that leads back up the
    // tree is not followed round.
    bool firstVisit(const fs::path& folder)
    {
        struct stat status { };
        // A folder that stat() fails on counts as new, so the directory iterator still gets to try
        // it and its error is told.
        if (::stat(folder.c_str(), &status) != 0)
            return true;
        return visited_.insert({ status.st_dev, status.st_ino }).second;
    }

    bool recursive_;
    const PictureRecogniser& recognises_;
    PictureListing& listing_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

PictureListing listPictures(
    const std::vector<std::string>& sources, bool recursive, const PictureRecogniser& recognises)
{
    PictureListing listing;
    Lister lister(recursive, recognises, listing);
    for (const std::string& source : sources)
        lister.addSource(source);
    return listing;
}

std::vector<std::string> readPathList(
    std::FILE* stream, bool nulSeparated, std::vector<std::string>& problems)
{
    const int separator = nulSeparated ? 0 : static_cast<int>('\n');
    std::vector<std::string> paths;
    std::string entry;
    bool tooLong = false;
    // Closes the entry gathered so far. Lines "a", "" and "b" give a and b; an entry of 4096 bytes
    // is kept, while byte 4097 sets tooLong and only the first 64 bytes are told.
    const auto finish = [&] {
        if (tooLong)
            problems.push_back(problem(entry.substr(0, 64) + "...", "longer than a path can be"));
        else if (!entry.empty())
            paths.push_back(entry);
        entry.clear();
        tooLong = false;
    };
    for (int byte = std::getc(stream); byte != EOF; byte = std::getc(stream)) {
        if (byte == separator) {
            finish();
        } else if (entry.size() < kMaxPathBytes) {
            entry.push_back(static_cast<char>(byte));
        } else {
            tooLong = true;
        }
    }
    // The last entry may lack its separator; after a trailing one the entry is empty and this adds
    // nothing.
    finish();
    return paths;
}
