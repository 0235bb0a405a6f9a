#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include "picture/ImgLibAdapter.h"
#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

// Pictures decoded by our own library, shown by the viewer: each pixel on
// the screen is the pixel Qt's own reader gives for the file. Qt's reader
// applies no gamma (these files record 1.0), so the library shows them as
// decoded too.
class LibraryPaintTest : public testing::TestWithParam<const char*> {
protected:
    LibraryPaintTest() { library.setColourManagement(false); }
    ~LibraryPaintTest() override { library.setColourManagement(true); }

    platform::scripted::ScriptedPlatform platform;
    ImgLibAdapter library;
};

TEST_P(LibraryPaintTest, ShowsTheFileUprightInItsOwnColours)
{
    const QString path = QDir(LUMARO_CORPUS_DIR).filePath(GetParam());
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the picture corpus is not at " << LUMARO_CORPUS_DIR;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());

    platform.display.setSize(expected.width() + 10, expected.height() + 6);
    SlideViewer viewer(platform.services(), library);
    ASSERT_TRUE(viewer.loadPicture(path.toLocal8Bit().constData()));
    viewer.showPicture();
    const QImage screen = viewer.backdropWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect placed = viewer.imageWindow().devicePlace();
    ASSERT_EQ(placed, QRect(5, 3, expected.width(), expected.height()));
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            wrong += rgbAt(screen, placed.x() + x, placed.y() + y) != rgbAt(expected, x, y);
    EXPECT_EQ(wrong, 0);
    viewer.endPresentation();
}

INSTANTIATE_TEST_SUITE_P(Corpus, LibraryPaintTest,
    testing::Values("pngsuite/basn2c08.png", "pngsuite/basn3p08.png", "pngsuite/basn3p04.png",
        "pngsuite/basn3p01.png", "pngsuite/basn0g08.png"));

} // namespace
} // namespace viewer_test
