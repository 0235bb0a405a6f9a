// Writes an 8-bit RGBA PNG in which every row is Paeth-filtered, at zlib
// level 6: a picture whose decode is bound by the unfilter, which
// ImageMagick's own PNG writer does not make (it ignores the filter it is
// asked for with an alpha channel).
//
//   paeth_png OUT.png < PICTURE.pam
//
// The input is a binary PAM of depth 4 and maxval 255 (ImageMagick's "pam:"
// of a picture with alpha). Exit 0 once the file is written.

#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

constexpr int kZlibLevel = 6;
constexpr int kChannels = 4;

struct PamHeader {
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 0;
    unsigned maxval = 0;
};

// The header's lines up to ENDHDR; false when it is not a PAM this reads.
bool readHeader(std::FILE* in, PamHeader& header)
{
    char line[256];
    if (std::fgets(line, sizeof line, in) == nullptr || std::strncmp(line, "P7", 2) != 0)
        return false;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, "ENDHDR", 6) == 0)
            return header.width > 0 && header.height > 0 && header.depth == kChannels && header.maxval == 255;
        std::sscanf(line, "WIDTH %u", &header.width);
        std::sscanf(line, "HEIGHT %u", &header.height);
        std::sscanf(line, "DEPTH %u", &header.depth);
        std::sscanf(line, "MAXVAL %u", &header.maxval);
    }
    return false;
}

bool writePng(std::FILE* in, const PamHeader& header, std::FILE* out)
{
    // Made before setjmp: a longjmp back to it must not skip a destructor.
    std::vector<png_byte> row(std::size_t(header.width) * kChannels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, header.width, header.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, kZlibLevel);
    png_write_info(png, info);
    for (unsigned y = 0; y < header.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), in) != row.size()) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: paeth_png OUT.png < PICTURE.pam\n");
        return 2;
    }
    PamHeader header;
    if (!readHeader(stdin, header)) {
        std::fprintf(stderr, "paeth_png: the input is not an 8-bit PAM with four channels\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = writePng(stdin, header, out);
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "paeth_png: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
