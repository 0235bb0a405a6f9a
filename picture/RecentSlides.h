#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "picture/ImageLibrary.h"
#include "platform/Display.h"
#include "platform/FileStamp.h"

// The pictures of the last slides the viewer replaced, kept so that a step
// back to one of them shows it without decoding it again. A picture is kept
// with what it was made from: its file's path and stamp (size and
// modification time) and the box (the screen's size in device pixels) it was
// fitted to; it is handed out again only for the same three. Holds at most
// kKept pictures, the oldest dropped first; owns them (each released with
// its library's dibFree).
class RecentSlides {
public:
    // The slide on the screen and the one before it: a step back from a
    // picture that waits for its turn shows the second.
    static constexpr std::size_t kKept = 2;

    struct Key {
        std::string path;
        platform::FileStamp stamp;
        platform::Size box;
        bool operator==(const Key& other) const
        {
            return path == other.path && stamp == other.stamp && box.width == other.box.width
                && box.height == other.box.height;
        }
    };

    // Keeps picture (not null) as the most recent.
    void keep(Key key, DibPtr picture);
    // The picture kept for key, handed to the caller (release it with the
    // library's dibFree); null when there is none.
    PackedDib* take(const Key& key);
    // Releases every kept picture.
    void clear() { kept_.clear(); }
    std::size_t size() const { return kept_.size(); }

private:
    struct Entry {
        Key key;
        DibPtr picture;
    };
    std::deque<Entry> kept_;
};
