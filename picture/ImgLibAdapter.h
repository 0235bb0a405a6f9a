/*
 * Decodes in the calling process: readWatched is not overridden, so the base's version ignores the
 * watch and calls readFittedDIB here, and a decode cannot be given up midway. Palettes are
 * released by the base's plain delete.
 */
#pragma once

#include "picture/ImageLibrary.h"

// The library itself: every call forwards to its ImgLib function.
class ImgLibAdapter : public ImageLibrary {
public:
    PackedDib* readFileIntoDIB(const char* path) override;
    PackedDib* readFittedDIB(const char* path, int width, int height) override;
    PackedDib* reduceDIB(PackedDib* dib, unsigned colours, int option) override;
    platform::Palette* createDIBPalette(const PackedDib* dib) override;
    void dibFree(PackedDib* dib) override;
    int lastError() override;
    void setScreenSize(int width, int height) override;
    void setDisplayProfile(const std::vector<std::uint8_t>& icc) override;
    void setColourManagement(bool on) override;
    void setSmoothReduction(bool on) override;
};
