#pragma once

// The restricted distribution file, looked for by this bare name in the
// process's current directory.
inline constexpr const char* kRestrictedFileName = "lumrest.dst";

// Whether the restricted distribution file can be opened for reading. Only
// the opening counts, not the content: an empty or malformed file still
// selects restricted mode. Only a regular file counts, so a FIFO or a device
// of that name can neither hang the start nor be read.
bool restrictedFileOpens();
