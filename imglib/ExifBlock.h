#pragma once

#include <cstddef>
#include <cstdint>

namespace imglib {

// A bounds-checked view of an EXIF block: a TIFF header in either byte order
// and the directories it points to. Reads only within [data, data + size);
// every read answers false rather than read past it. The bytes are borrowed.
class ExifBlock {
public:
    ExifBlock(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    { }

    // Reads the byte order and the TIFF magic; false when neither holds.
    bool readOrder();
    bool read16(std::size_t at, std::uint32_t& value) const { return read(at, 2, value); }
    bool read32(std::size_t at, std::uint32_t& value) const { return read(at, 4, value); }
    // The first directory's offset (IFD0).
    bool firstDirectory(std::uint32_t& offset) const { return read32(4, offset); }

    // A directory entry: its tag, type, count, and the offset of its 4-byte
    // value field (the value itself when it fits there, else where it is).
    struct Entry {
        std::uint32_t tag = 0;
        std::uint32_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueField = 0;
    };
    // Finds tag in the directory at offset; false when the directory or the
    // tag is not there.
    bool findEntry(std::uint32_t directory, std::uint32_t tag, Entry& entry) const;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    bool read(std::size_t at, std::size_t bytes, std::uint32_t& value) const;

    const std::uint8_t* data_;
    std::size_t size_;
    bool little_ = true;
};

// The EXIF block of a JPEG's APP1 Exif segment (past its "Exif\0\0"
// identifier), or an empty view when there is none before the first scan.
// Reads only within [jpeg, jpeg + size).
ExifBlock jpegExifBlock(const std::uint8_t* jpeg, std::size_t size);

} // namespace imglib
