#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes a new content for the file at a destination path without ever
// leaving a half-written file there, and as the destination's own rights
// allow. open() decides how:
//
// - A destination that exists is written only when the user may open it for
//   writing; otherwise open() fails (EACCES, say) and the file is untouched.
// - Replaced: the bytes go to a temporary file in the destination's own
//   folder; commit() flushes them to disk and renames the temporary file over
//   the destination in one step. The new file takes the permissions, owner
//   and group of the file it replaces; a new destination gets the user's
//   default permissions (0666 less the umask). This is the way for a new
//   destination and for one with a single link whose owner and group the new
//   file can keep, in a folder the user may write.
// - Rewritten in place: for a destination with other hard links, one whose
//   owner or group the new file could not keep, or one in a folder the user
//   may not write. The file (its inode, links, owner, group and mode) stays;
//   open() keeps a copy of its old bytes and the new bytes wait in an
//   anonymous temporary file; commit() writes them over the old ones and
//   flushes, and if any of that fails it puts the old bytes back.
//
// Until commit(), and whenever anything fails, the destination keeps its
// previous bytes (or does not exist if it did not), and every temporary file
// is removed when the object goes. A destination that is a symbolic link is
// written through to the file it names (the link stays a link). A destination
// that exists but is not a regular file (a folder, a FIFO, a device) is
// refused.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes ready to write destination. False (errno set) when the
    // destination may not be written or no way to write it is open: the
    // destination is untouched.
    bool open(const std::string& destination);
    bool isOpen() const { return fd_ >= 0; }
    // Whether open() chose to rewrite the destination in place.
    bool inPlace() const { return inPlaceFd_ >= 0; }

    // Appends bytes; false when not all of them could be written.
    bool write(std::string_view bytes);

    // Flushes and puts the new content in place. False when any write failed
    // or the flush, the rename or the rewrite fails; the destination then
    // keeps its bytes. After commit() (either way) the object is closed.
    bool commit();

    // The file that is (or will be) replaced: the destination with its links
    // followed. Empty before open().
    const std::string& target() const { return target_; }

private:
    bool createTemporary();
    void adoptDefaultPermissions();
    bool openInPlace();
    bool commitReplacement();
    bool commitInPlace();
    void discard();

    int fd_ = -1; // where write() puts the new bytes
    int inPlaceFd_ = -1; // the destination, read and write, when rewritten in place
    int oldBytesFd_ = -1; // a copy of the destination's bytes, when rewritten in place
    bool failed_ = false;
    std::string target_;
    std::string temporary_; // the temporary file's name, when replaced
};

} // namespace platform
