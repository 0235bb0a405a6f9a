/*
 * Peeks the head on construction and loads the whole file only on request.
 */
#include "imglib/PictureSource.h"

#include "imglib/ImgLib.h"

namespace imglib {

// The file must already be open, since the peek happens here.
PictureSource::PictureSource(PictureFile& file, const char* path)
    : file_(file)
    , path_(path)
    , headSize_(file.peek(head_, sizeof head_))
{ }

int PictureSource::wholeFile(const std::uint8_t*& data, std::size_t& size)
{
    // A failed read leaves haveWhole_ false, so a later call tries again.
    if (!haveWhole_) {
        if (const int error = file_.readAll(whole_); error != kImgLibNoError)
            return error;
        haveWhole_ = true;
    }
    data = whole_.data.get();
    size = whole_.size;
    return kImgLibNoError;
}

} // namespace imglib
