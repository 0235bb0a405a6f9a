#include "imglib/Decoders.h"

#include "imglib/GifReader.h"
#include "imglib/HeifReader.h"
#include "imglib/JpegReader.h"
#include "imglib/JxlReader.h"
#include "imglib/PngReader.h"
#include "imglib/QtPictureReader.h"
#include "imglib/SvgReader.h"
#include "imglib/WebpReader.h"

namespace imglib {

namespace {

// The formats decoded as they are read first: their rows are read from the
// file, never holding it whole beside the block. The readers after them
// need the file whole; the first of those to ask reads it, once.
constexpr Decoder kDecoders[] = {
    { "PNG", recognisesPng, readPng },
    { "GIF", recognisesGif, readGif },
    { "WebP", recognisesWebp, readWebp },
    { "Qt, streamed", recognisesQtStreamed, readQtStreamed },
    { "JPEG", recognisesJpeg, readJpeg },
    { "JPEG, Qt", recognisesJpeg, readJpegWithQt },
    { "HEIF", recognisesHeif, readHeif },
    { "JPEG XL", recognisesJxl, readJxl },
    { "SVG", recognisesSvg, readSvg },
    { "Qt", recognisesAnyFile, readWithQt },
};

} // namespace

std::span<const Decoder> decoderTable()
{
    return kDecoders;
}

int decodePicture(PictureSource& source, RowSink& sink)
{
    for (const Decoder& decoder : kDecoders) {
        if (!decoder.recognises(source))
            continue;
        const int result = decoder.read(source, sink);
        if (result != kNotMine)
            return result;
    }
    return kImgLibUnsupported;
}

bool recognisesPicture(PictureSource& source)
{
    const std::span<const Decoder> specific = decoderTable().first(std::size(kDecoders) - 1);
    for (const Decoder& decoder : specific)
        if (decoder.recognises(source))
            return true;
    return qtRecognises(source);
}

} // namespace imglib
