#include "app/RestrictedMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool restrictedFileOpens()
{
    // Non-blocking, so that opening a FIFO returns at once instead of waiting
    // for a writer; the type is then checked on the open file itself.
    const int fd = ::open(kRestrictedFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status { };
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}
