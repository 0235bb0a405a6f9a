#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imglib {

// The day a photograph was taken.
struct TakenDate {
    int year = 0; // 1 to 9999
    int month = 0; // 1 to 12
    int day = 0; // 1 to 31

    bool operator==(const TakenDate&) const = default;
};

// The date of the EXIF tag DateTimeOriginal ("YYYY:MM:DD HH:MM:SS" in the
// Exif directory that IFD0 points to) of a JPEG's APP1 Exif segment. Nothing
// when the JPEG has none, or a malformed or blank one ("0000:00:00", say).
// Reads only within [jpeg, jpeg + size) and stops at the first scan.
std::optional<TakenDate> jpegDateTaken(const std::uint8_t* jpeg, std::size_t size);

// The same for the picture file at path, when it is a JPEG: its first
// kDateSearchBytes are read (regular files only, never blocking). Nothing
// for any other file or one that cannot be read.
inline constexpr std::size_t kDateSearchBytes = std::size_t(256) * 1024;
std::optional<TakenDate> fileDateTaken(const char* path);

} // namespace imglib
