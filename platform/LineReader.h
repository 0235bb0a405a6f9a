#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "base/BoundedText.h"

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// An open stream, closed when its owner goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading (binary; the line reader does the line-end
// translation) only when it names a regular file. A FIFO, a directory or a
// device is refused at once: the open never blocks, and nothing is read from
// it. Null when the path cannot be opened or is not a regular file (errno
// tells why: ENOENT, EACCES, ..., or EINVAL for a file of another kind).
FileHandle openRegularFile(const std::string& path);

// Reads a slide-show file one line at a time, the way the C library's text
// mode reads a file on the platform the files come from: a CR LF pair reads as
// one LF, a lone CR stays part of the line. One read stores at most 259 bytes
// (counted after that translation) and a terminating NUL in a 260-byte buffer:
// the characters up to and including the next LF, or fewer at the end of the
// file. Every read is one line for every reader of slide-show files and for
// every line number the user sees. NUL bytes inside a line are kept: the
// length of a read is its byte count, not its strlen.
//
// End of file and a read error are kept apart, as the stream's own indicators
// are: a read that stores nothing returns 0, and atEnd() / failed() say why.
// A read that stops at the end of the file after storing bytes returns them
// and sets atEnd() as well.
//
// The reader owns its stream; moving it moves the stream; destroying it closes
// the stream.
class LineReader {
public:
    static constexpr std::size_t kBufferBytes = 260;
    static constexpr std::size_t kMaxReadBytes = kBufferBytes - 1;
    using Buffer = std::array<char, kBufferBytes>;

    // Text: CR LF reads as LF (the slide-show files). Binary: bytes as they
    // stand (a file this program wrote itself and reads back).
    enum class LineEnds { Text, Binary };

    // A reader with no file: every read returns 0 and failed() is true.
    LineReader() = default;
    // Takes ownership of an open stream, read from where it stands.
    explicit LineReader(FileHandle file, LineEnds ends = LineEnds::Text);

    // Opens path with openRegularFile. Check isOpen() afterwards.
    static LineReader open(const std::string& path);

    bool isOpen() const { return file_ != nullptr; }

    // One read into buffer: returns the number of bytes stored (1 to 259),
    // followed in the buffer by a NUL; 0 when nothing could be read, with
    // buffer[0] set to NUL.
    std::size_t read(Buffer& buffer);
    // The same read as text; false (and line emptied) when nothing was read.
    bool readLine(LineText& line);

    // The stream's end-of-file indicator: a read has met the end of the file.
    bool atEnd() const;
    // The stream's error indicator (or no stream at all).
    bool failed() const;

    // Back to the start of the file with both indicators cleared; false when
    // the stream cannot seek (or there is none).
    bool rewind();
    // The position of the next read, in bytes from the start of the file;
    // -1 when the stream cannot tell (or there is none).
    long position() const;
    // Goes to a position position() gave, both indicators cleared; false
    // when the stream cannot seek (or there is none).
    bool seek(long position);
    // Closes the stream now; the reader is then as if default-constructed.
    void close() { file_.reset(); }

private:
    int nextByte();

    FileHandle file_;
    LineEnds ends_ = LineEnds::Text;
};

} // namespace platform
