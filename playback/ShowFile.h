#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LineReader.h"
#include "playback/ShuffleOrder.h"

// The slide-show file of one running show, walked one read at a time with the
// line numbers the user sees. Every read of at most 259 bytes is one line
// (a longer physical line is several), and the header lines of a distribution
// file are counted. The file is never held in memory: it is read once to
// count its lines, once in every pass and once more up to the target of every
// step back.
//
// A shuffled show reads its picture lines in the order a ShuffleOrder gives:
// the count also notes where each read starts (a few bytes a line), and every
// read goes straight there.
//
// Owns its stream: closed by close() or with the object. The order is
// borrowed and outlives the file.
class ShowFile {
public:
    // Opens path for reading (regular files only); check isOpen(). order:
    // null for the file's own order.
    explicit ShowFile(const std::string& path, ShuffleOrder* order = nullptr);

    bool isOpen() const { return reader_.isOpen(); }
    void close() { reader_.close(); }
    // Opens the file at path again, in place of the stream open now: a file
    // replaced since (renamed over, as rsync does) is read as it is now. The
    // lines are to be counted again. False when it no longer opens; the file
    // is then closed.
    bool reopen(const std::string& path);

    // Rewinds and counts the reads that succeed before the first that fails.
    void countLines();

    // Starts a pass: line 1, the file rewound and, for a distribution file,
    // its header read up to and including the first line holding
    // "[ImageFiles]". The next read is the first picture line.
    void beginPass(bool isDistribution);

    // The next read into the line buffer; false when nothing could be read
    // (the buffer is then empty). Does not change the line number.
    bool readLine();
    // The bytes of the last read, its line end included.
    std::string_view line() const { return std::string_view(buffer_.data(), length_); }

    // The number of the line being processed; the caller moves it on.
    int lineNumber() const { return lineNumber_; }
    void nextLine();

    // Goes back to the picture line two before the current one, counted
    // cyclically over the picture lines: the file is rewound and read up to
    // that line, which the next read returns and which becomes the line
    // number. With a single picture line that line is the target. Shuffled:
    // back through the order played.
    void stepBack();

    // Whether the lines counted hold a picture line after the header found
    // by the last beginPass.
    bool hasPictureLines() const { return pictureLines() >= 1; }

    // The stream's error indicator, or a pass that ended before any line
    // after the header (an empty list file, a distribution file without
    // picture lines).
    bool readFailedInPass() const;

    // The lines after the header, counted when the show started, and the
    // current line's place in the pass, from 1: among the lines as written,
    // or in a shuffled show the place in the pass's order.
    int pictureLines() const { return lineCount_ - firstPictureLine_ + 1; }
    int picturePosition() const
    {
        return order_ ? static_cast<int>(order_->placeInPass()) + 1 : lineNumber_ - firstPictureLine_ + 1;
    }

private:
    bool readShuffledLine();
    void rewind();
    void dropLines(int count);

    platform::LineReader reader_;
    platform::LineReader::Buffer buffer_ {};
    std::size_t length_ = 0;
    int lineCount_ = 0;
    int lineNumber_ = 1;
    int firstPictureLine_ = 1;
    ShuffleOrder* order_;
    std::vector<long> readStarts_; // shuffled: where each counted read starts
};
