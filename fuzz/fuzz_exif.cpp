// Feeds arbitrary bytes to the EXIF readers as a JPEG's segments: the date
// taken and the orientation. Beyond the sanitizers it checks that a date
// found is a date (month 1 to 12, day 1 to 31, year 1 to 9999) and that an
// orientation is one of the eight.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imglib/ExifDate.h"
#include "imglib/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The readers take the first two bytes for the start-of-image marker
    // and read the segments after it, whatever those bytes are.
    const std::vector<std::uint8_t> jpeg(data, data + size);
    if (const auto date = imglib::jpegDateTaken(jpeg.data(), jpeg.size())) {
        if (date->year < 1 || date->year > 9999 || date->month < 1 || date->month > 12 || date->day < 1
            || date->day > 31)
            std::abort();
    }
    const auto orientation = unsigned(imglib::jpegOrientation(jpeg.data(), jpeg.size()));
    if (orientation < 1 || orientation > 8)
        std::abort();
    return 0;
}
