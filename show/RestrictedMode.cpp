/*
 * Answers by a trial open whose handle is dropped at once.
 */
#include "show/RestrictedMode.h"

#include "platform/LineReader.h"

bool restrictedFileOpens()
{
    return platform::openRegularFile(kRestrictedFileName) != nullptr;
}
