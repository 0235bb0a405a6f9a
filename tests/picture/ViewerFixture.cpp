/*
 * Builds a viewer over the scripted platform and the spy library, and turns what its backdrop
 * paints into pixels that tests can compare.
 */
#include "tests/picture/ViewerFixture.h"

#include <QtCore/QFile>
#include <QtWidgets/QWidget>

namespace viewer_test {

ViewerFixture::ViewerFixture()
{
    picturePath = folder.filePath("slide.jpg").toStdString();
    QFile file(QString::fromStdString(picturePath));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    viewer = std::make_unique<SlideViewer>(platform.services(), library);
}

bool ViewerFixture::load(PackedDib* dib)
{
    // Queued before the load, because the library answers reads from this list in order.
    library.reads.push_back(dib);
    return viewer->loadPicture(picturePath.c_str());
}

QImage ViewerFixture::grabScreen() const
{
    return viewer->backdropWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::uint32_t rgbAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0x00FFFFFFu;
}

} // namespace viewer_test
