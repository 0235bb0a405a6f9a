/*
 * Forwards five picture operations straight to the ImgLib functions and keeps no state, so
 * lastError reports whatever the library itself recorded last.
 */
#include "picture/ImageLibrary.h"

PackedDib* ImgLibrary::readFileIntoDIB(const char* path)
{
    return ReadFileIntoDIB(path);
}

PackedDib* ImgLibrary::reduceDIB(PackedDib* dib, unsigned colours, int option)
{
    return ReduceDIB(dib, colours, option);
}

platform::Palette* ImgLibrary::createDIBPalette(const PackedDib* dib)
{
    return CreateDIBPalette(dib);
}

void ImgLibrary::dibFree(PackedDib* dib)
{
    DIBFree(dib);
}

int ImgLibrary::lastError()
{
    return GetLastImgLibError();
}
