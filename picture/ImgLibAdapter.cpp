/*
 * Hands each call to the ImgLib function in this process and keeps nothing itself: the settings
 * and the last error are held by the library, not by the adapter.
 */
#include "picture/ImgLibAdapter.h"

PackedDib* ImgLibAdapter::readFileIntoDIB(const char* path)
{
    return ReadFileIntoDIB(path);
}

PackedDib* ImgLibAdapter::readFittedDIB(const char* path, int width, int height)
{
    return ReadFileIntoFittedDIB(path, width, height);
}

PackedDib* ImgLibAdapter::reduceDIB(PackedDib* dib, unsigned colours, int option)
{
    return ReduceDIB(dib, colours, option);
}

platform::Palette* ImgLibAdapter::createDIBPalette(const PackedDib* dib)
{
    return CreateDIBPalette(dib);
}

void ImgLibAdapter::dibFree(PackedDib* dib)
{
    DIBFree(dib);
}

int ImgLibAdapter::lastError()
{
    return GetLastImgLibError();
}

void ImgLibAdapter::setScreenSize(int width, int height)
{
    SetImgLibScreenSize(width, height);
}

void ImgLibAdapter::setDisplayProfile(const std::vector<std::uint8_t>& icc)
{
    // An empty profile, which stands for sRGB, arrives as size 0 with a pointer that may be null.
    SetImgLibDisplayProfile(icc.data(), icc.size());
}

void ImgLibAdapter::setColourManagement(bool on)
{
    SetImgLibColourManagement(on ? 1 : 0);
}

void ImgLibAdapter::setSmoothReduction(bool on)
{
    SetImgLibSmoothReduction(on ? 1 : 0);
}
