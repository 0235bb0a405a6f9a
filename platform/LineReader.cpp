/*
 * Opens regular files only and reads them in bounded pieces, turning CR LF into LF unless the line
 * ends are Binary. Bytes pass from nextByte through read, which stops after a line feed, to
 * readLine. A reader without a file still answers: reads give nothing, failed is true and seeks
 * return false.
 */
#include "platform/LineReader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kLineFeed = '\n';
constexpr int kCarriageReturn = '\r';

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; once the
// descriptor is known to be a regular file the flag is dropped again (it means
// nothing there, but a stream should not carry it).
int openRegularDescriptor(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info { };
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        // close may change errno, so the reason is saved first: EINVAL for anything but a regular
        // file, else the error of fstat.
        const int error = statted ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

FileHandle openRegularFile(const std::string& path)
{
    const int fd = openRegularDescriptor(path);
    if (fd < 0)
        return nullptr;
    FileHandle file(::fdopen(fd, "rb"));
    // When fdopen fails, no stream has taken over the descriptor, so it is closed here.
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

LineReader::LineReader(FileHandle file, LineEnds ends)
    : file_(std::move(file))
    , ends_(ends)
{ }

LineReader LineReader::open(const std::string& path)
{
    return LineReader(openRegularFile(path));
}

int LineReader::nextByte()
{
    const int byte = getc_unlocked(file_.get());
    if (byte != kCarriageReturn || ends_ == LineEnds::Binary)
        return byte;
    const int after = getc_unlocked(file_.get());
    if (after == kLineFeed)
        return kLineFeed;
    // The byte after a lone CR goes back: CR then 'a' returns CR now and 'a' on the next call.
    if (after != EOF)
        std::ungetc(after, file_.get());
    return byte;
}

std::size_t LineReader::read(Buffer& buffer)
{
    std::size_t count = 0;
    // A line longer than kMaxReadBytes comes out in pieces over successive calls.
    while (file_ && count < kMaxReadBytes) {
        const int byte = nextByte();
        if (byte == EOF)
            break;
        buffer[count++] = static_cast<char>(byte);
        if (byte == kLineFeed)
            break;
    }
    buffer[count] = '\0';
    return count;
}

bool LineReader::readLine(LineText& line)
{
    Buffer buffer;
    const std::size_t count = read(buffer);
    line.assign(std::string_view(buffer.data(), count));
    // An empty line still counts its line feed, so false means that no byte was read.
    return count > 0;
}

bool LineReader::atEnd() const
{
    return file_ && std::feof(file_.get()) != 0;
}

bool LineReader::failed() const
{
    return !file_ || std::ferror(file_.get()) != 0;
}

bool LineReader::rewind()
{
    if (!file_)
        return false;
    // fseek resets the end-of-file mark but not the error mark, which failed would go on
    // reporting.
    std::clearerr(file_.get());
    return std::fseek(file_.get(), 0, SEEK_SET) == 0;
}

long LineReader::position() const
{
    return file_ ? std::ftell(file_.get()) : -1;
}

bool LineReader::seek(long position)
{
    if (!file_ || position < 0)
        return false;
    std::clearerr(file_.get());
    return std::fseek(file_.get(), position, SEEK_SET) == 0;
}

} // namespace platform
