#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The list file of a show made for this run: a private folder (mode 0700,
// made with mkdtemp) in the user's runtime folder, or the temporary folder
// where there is none, holding "show.lst". The object owns the folder: its
// destructor removes it and everything in it.
//
// Each picture is one line, its absolute path, as every reader of list
// files takes lines. A path no line can carry whole (a line break or a CR
// in it, longer than a line, shorter than a picture line, or holding the
// text that would make the list a distribution file) is listed through a
// symbolic link in the private folder that leads to it.
class RunList {
public:
    // Null, with a message in error, when the folder cannot be made.
    static std::unique_ptr<RunList> create(std::string& error);
    ~RunList();
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    const std::string& path() const { return listPath_; }
    const std::string& folder() const { return folder_; }

    // Writes the list afresh from pictures (absolute paths): a new file
    // renamed over the old, so a reader never sees half a list. False when
    // it could not be written; the previous list then stands.
    bool write(const std::vector<std::string>& pictures);

    // The folder a run list goes in: $XDG_RUNTIME_DIR when it names a
    // folder, else $TMPDIR, else /tmp.
    static std::string runtimeFolder();

private:
    explicit RunList(std::string folder);
    std::optional<std::string> lineFor(const std::string& picture, std::size_t index);
    void removeLinks();

    std::string folder_;
    std::string listPath_;
    std::vector<std::string> links_;
};
