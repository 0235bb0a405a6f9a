#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "picture/SlideViewer.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "tests/picture/SpyLibrary.h"

namespace viewer_test {

// A viewer over the scripted platform and the spy library, with a real,
// empty picture file for loadPicture's open test.
class ViewerFixture : public testing::Test {
protected:
    ViewerFixture();

    // Scripts the next read to answer dib, and loads the picture file.
    bool load(PackedDib* dib);
    bool loadPath(const std::string& path) { return viewer->loadPicture(path.c_str()); }
    // The backdrop and everything on it, as painted now.
    QImage grabScreen() const;
    // Where the picture stands on the backdrop, in device pixels.
    QRect picturePlace() const { return viewer->imageWindow().devicePlace(); }

    platform::scripted::ScriptedPlatform platform;
    SpyLibrary library;
    QTemporaryDir folder;
    std::string picturePath;
    std::unique_ptr<SlideViewer> viewer;
};

// The colour of a grabbed pixel as 0x00RRGGBB.
std::uint32_t rgbAt(const QImage& image, int x, int y);

} // namespace viewer_test
