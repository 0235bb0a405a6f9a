/*
 * Walks a show's list file one read at a time, either in file order or in the order a ShuffleOrder
 * gives. countLines must run before beginPass, because pictureLines is derived from its count and
 * shuffled reads seek to the offsets it noted. Within a pass the caller alternates readLine and
 * nextLine; only nextLine or a step back moves the place on.
 */
#include "playback/ShowFile.h"

#include <algorithm>

#include "show/SlideShowFormat.h"

namespace {

// A step back goes to the picture two lines before the one waiting: the slide
// before the one on the screen.
constexpr int kStepBackLines = 2;

} // namespace

ShowFile::ShowFile(const std::string& path, ShuffleOrder* order)
    : reader_(platform::LineReader::open(path))
    , order_(order)
{ }

bool ShowFile::reopen(const std::string& path)
{
    reader_ = platform::LineReader::open(path);
    length_ = 0;
    return reader_.isOpen();
}

void ShowFile::countLines()
{
    rewind();
    lineCount_ = 0;
    readStarts_.clear();
    for (;;) {
        // Taken before the read, which moves the position past the line.
        const long start = order_ ? reader_.position() : 0;
        if (reader_.read(buffer_) == 0)
            break;
        if (order_)
            readStarts_.push_back(start);
        ++lineCount_;
    }
}

void ShowFile::beginPass(bool isDistribution)
{
    lineNumber_ = 1;
    rewind();
    if (isDistribution)
        lineNumber_ += showformat::findPictureSection(reader_).linesRead;
    firstPictureLine_ = lineNumber_;
    // The count can be negative if the header found now is longer than the lines counted earlier;
    // the cast would make that huge.
    if (order_)
        order_->beginPass(static_cast<std::size_t>(std::max(pictureLines(), 0)));
}

bool ShowFile::readLine()
{
    if (order_)
        return readShuffledLine();
    length_ = reader_.read(buffer_);
    return length_ != 0;
}

bool ShowFile::readShuffledLine()
{
    length_ = 0;
    if (order_->atEnd())
        return false;
    // With a header of 3 lines, firstPictureLine_ is 4, so picture 0 is read index 3 and line
    // number 4.
    const std::size_t read = static_cast<std::size_t>(firstPictureLine_ - 1) + order_->current();
    if (read >= readStarts_.size() || !reader_.seek(readStarts_[read]))
        return false;
    lineNumber_ = static_cast<int>(read) + 1;
    length_ = reader_.read(buffer_);
    return length_ != 0;
}

void ShowFile::nextLine()
{
    if (order_)
        order_->advance();
    else
        ++lineNumber_;
}

void ShowFile::stepBack()
{
    if (order_) {
        order_->stepBack();
        return;
    }
    rewind();
    const int pictures = pictureLines();
    int target = lineNumber_ - kStepBackLines;
    if (pictures < 1) {
        // The file has changed since its lines were counted and the count
        // leaves no cycle to go round: the first picture line it is.
        target = firstPictureLine_;
    }
    while (target < firstPictureLine_)
        target += pictures;
    dropLines(target - 1);
    lineNumber_ = target;
}

bool ShowFile::readFailedInPass() const
{
    if (order_)
        return reader_.failed() || pictureLines() < 1;
    // At the end with the number still on the first picture line, the pass has yielded nothing.
    return reader_.failed() || (reader_.atEnd() && lineNumber_ == firstPictureLine_);
}

void ShowFile::rewind()
{
    reader_.rewind();
    length_ = 0;
}

void ShowFile::dropLines(int count)
{
    for (int dropped = 0; dropped < count && readLine(); ++dropped) { }
}
