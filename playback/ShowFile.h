#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/LineReader.h"

// The slide-show file of one running show, walked one read at a time with the
// line numbers the user sees. Every read of at most 259 bytes is one line
// (a longer physical line is several), and the header lines of a distribution
// file are counted. The file is never held in memory: it is read once to
// count its lines, once in every pass and once more up to the target of every
// step back.
//
// Owns its stream: closed by close() or with the object.
class ShowFile {
public:
    // Opens path for reading (regular files only); check isOpen().
    explicit ShowFile(const std::string& path);

    bool isOpen() const { return reader_.isOpen(); }
    void close() { reader_.close(); }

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
    void nextLine() { ++lineNumber_; }

    // Goes back to the picture line two before the current one, counted
    // cyclically over the picture lines: the file is rewound and read up to
    // that line, which the next read returns and which becomes the line
    // number. With a single picture line that line is the target.
    void stepBack();

    // The stream's error indicator, or a pass that ended before any line
    // after the header (an empty list file, a distribution file without
    // picture lines).
    bool readFailedInPass() const;

    // The lines after the header, counted when the show started, and the
    // current line's place among them, from 1.
    int pictureLines() const { return lineCount_ - firstPictureLine_ + 1; }
    int picturePosition() const { return lineNumber_ - firstPictureLine_ + 1; }

private:
    void rewind();
    void dropLines(int count);

    platform::LineReader reader_;
    platform::LineReader::Buffer buffer_ {};
    std::size_t length_ = 0;
    int lineCount_ = 0;
    int lineNumber_ = 1;
    int firstPictureLine_ = 1;
};
