#pragma once

#include <cstddef>

namespace imglib {

// Memory straight from the system, outside the C heap, so that a large
// buffer goes back to the system the moment it is released instead of
// lingering in the heap's free lists. The pages are not populated ahead:
// each comes in when it is first written, so a file whose header claims a
// huge picture and whose data runs out after a few rows costs those rows,
// not the block it claimed. Allocations of 2 MiB and more start on a
// huge-page boundary. Under the address
// sanitizer the memory comes from the heap instead, so that a read or write
// past the end is caught rather than landing in a page's slack.

// `bytes` of zeroed memory, or null when it cannot be had.
void* mapPages(std::size_t bytes);

// Releases memory from mapPages; `bytes` is the size it was asked for.
void unmapPages(void* start, std::size_t bytes);

} // namespace imglib
