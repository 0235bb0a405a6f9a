#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes a new content for the file at a destination path without ever
// leaving a half-written file there. The bytes go to a temporary file in the
// destination's own folder; commit() flushes them to disk and renames the
// temporary file over the destination in one step. Until then, and whenever
// anything fails, the destination keeps its previous bytes (or does not exist
// if it did not), and the temporary file is removed when the object goes.
//
// A destination that is a symbolic link is written through to the file it
// names (the link stays a link). The new file takes the permissions and, where
// allowed, the owner of the file it replaces; a new file gets the user's
// default permissions (0666 less the umask). A destination that exists but is
// not a regular file (a folder, a FIFO, a device) is refused.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the temporary file for destination. False (errno set) when it
    // cannot be made: the destination is untouched.
    bool open(const std::string& destination);
    bool isOpen() const { return fd_ >= 0; }

    // Appends bytes; false when not all of them could be written.
    bool write(std::string_view bytes);

    // Flushes and puts the new content in place. False when any write failed
    // or the flush or the rename fails; the destination then keeps its bytes.
    // After commit() (either way) the object is closed.
    bool commit();

    // The file that is (or will be) replaced: the destination with its links
    // followed. Empty before open().
    const std::string& target() const { return target_; }

private:
    bool createTemporary();
    void adoptPermissions();
    void discard();

    int fd_ = -1;
    bool failed_ = false;
    bool targetExists_ = false;
    std::string target_;
    std::string temporary_;
};

} // namespace platform
