#include "playback/ShowFile.h"

#include "show/SlideShowFormat.h"

namespace {

// A step back goes to the picture two lines before the one waiting: the slide
// before the one on the screen.
constexpr int kStepBackLines = 2;

} // namespace

ShowFile::ShowFile(const std::string& path)
    : reader_(platform::LineReader::open(path))
{ }

void ShowFile::countLines()
{
    rewind();
    lineCount_ = 0;
    while (reader_.read(buffer_) != 0)
        ++lineCount_;
}

void ShowFile::beginPass(bool isDistribution)
{
    lineNumber_ = 1;
    rewind();
    if (isDistribution)
        lineNumber_ += showformat::findPictureSection(reader_).linesRead;
    firstPictureLine_ = lineNumber_;
}

bool ShowFile::readLine()
{
    length_ = reader_.read(buffer_);
    return length_ != 0;
}

void ShowFile::stepBack()
{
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
