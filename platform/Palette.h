#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A logical palette: the colours a painter applies when it draws an indexed
// picture. Entries are 0x00RRGGBB. Owned by whoever created it.
struct Palette {
    std::vector<std::uint32_t> entries;
};

} // namespace platform
