// A slide put on the screen, then the show's wait on the real Qt pump: the
// work the slide leaves for the event loop is neither input for the wait nor
// a second paint of the picture.
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include "platform/QtEventPump.h"
#include "tests/picture/ViewerFixture.h"
#include "tests/qtplatform/PumpTestSupport.h"

namespace viewer_test {
namespace {

using namespace std::chrono_literals;
using platform::WaitResult;
using qtplatform_test::Clock;
using qtplatform_test::msSince;

constexpr std::uint32_t kFirstWaitMs = 10; // the shortest wait between slides
constexpr double kEarliness = 1;
constexpr double kLateness = 50; // loose: a loaded machine must never fail the test

// Counts the paint events one widget receives, wherever they come from.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QObject* watched)
        : watched_(watched)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched_ && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    const QObject* watched_;
};

class SlidePumpTest : public ViewerFixture {
protected:
    SlidePumpTest() { platform.display.setSize(64, 48); }

    // Slide 0 is the first of a show (the backdrop newly shown); each slide
    // is a row of red pixels one wider than the last, so each is refitted.
    void showSlide(int slide)
    {
        const int width = 2 + slide;
        ASSERT_TRUE(load(makeTrueColour(width, 1, std::vector<std::uint32_t>(std::size_t(width), 0xFF0000))));
        viewer->showPicture();
    }

    platform::QtEventPump pump;
};

TEST_F(SlidePumpTest, FirstWaitAfterASlideLastsItsWholeTime)
{
    const platform::PumpScope pumping(pump);
    for (int slide = 0; slide < 2; ++slide) {
        SCOPED_TRACE(slide);
        showSlide(slide);
        const auto start = Clock::now();
        EXPECT_EQ(pump.waitForInput(kFirstWaitMs, platform::wake::kAllInput), WaitResult::TimedOut);
        EXPECT_GE(msSince(start), kFirstWaitMs - kEarliness);
    }
}

TEST_F(SlidePumpTest, KeyTypedAfterASlideStillEndsTheWaitAtOnce)
{
    const platform::PumpScope pumping(pump);
    for (int slide = 0; slide < 2; ++slide) {
        SCOPED_TRACE(slide);
        showSlide(slide);
        QWidget* backdrop = viewer->backdropWidget();
        // Made here: an input device belongs to the thread that makes it.
        QEvent* escape = qtplatform_test::keyEvent(QEvent::KeyPress, Qt::Key_Escape);
        const auto start = Clock::now();
        const qtplatform_test::Later typed(
            3ms, [backdrop, escape] { QCoreApplication::postEvent(backdrop, escape); });
        EXPECT_EQ(pump.waitForInput(5000, platform::wake::kAllInput), WaitResult::Input);
        EXPECT_LT(msSince(start), 3 + kLateness);
        platform::Message message;
        ASSERT_TRUE(pump.peekMessage(message));
        EXPECT_EQ(message.code, platform::vk::kEscape);
    }
}

TEST_F(SlidePumpTest, EachSlideIsPaintedOnce)
{
    PaintCounter counter(&viewer->imageWindow());
    const platform::PumpScope pumping(pump);
    for (int slide = 0; slide < 3; ++slide) {
        SCOPED_TRACE(slide);
        showSlide(slide);
        EXPECT_EQ(counter.paints, slide + 1) << "painted before showPicture returns";
        // What the slide left for the event loop is delivered here.
        pump.waitForInput(kFirstWaitMs, platform::wake::kAllInput);
        EXPECT_EQ(counter.paints, slide + 1) << "painted again by the event loop";
    }
}

} // namespace
} // namespace viewer_test
