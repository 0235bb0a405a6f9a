/*
 * Keeps one error code per thread, so a failure on one thread never overwrites another's.
 */
#include "imglib/LastError.h"

#include "imglib/ImgLib.h"

namespace imglib {

namespace {
thread_local int threadLastError = kImgLibNoError;
}

void setLastError(int code)
{
    threadLastError = code;
}

int lastError()
{
    return threadLastError;
}

} // namespace imglib
