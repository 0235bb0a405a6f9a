#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/QtEventPump.h"
#include "tests/qtplatform/PumpTestSupport.h"

// A wait ends at its time-out counted from the call, however long the events
// it delivers on the way take: slow paints before the sleep, slow handlers
// of input that does not end the wait during it.
namespace {

using namespace platform;
using namespace qtplatform_test;
using namespace std::chrono_literals;

// Loose bounds, as for the other pump tests: a loaded machine must not fail.
constexpr double kLateness = 50;
constexpr double kEarliness = 1;

// A window whose paints and mouse handlers take their time, as a big picture
// scaled under load does.
class SlowWindow : public QWidget {
public:
    SlowWindow()
    {
        setMouseTracking(true);
        resize(120, 80);
    }
    std::chrono::milliseconds paintTime { 0 };
    std::chrono::milliseconds moveTime { 0 };
    int paints = 0;
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        std::this_thread::sleep_for(paintTime);
    }
    void mouseMoveEvent(QMouseEvent*) override
    {
        ++moves;
        std::this_thread::sleep_for(moveTime);
    }
};

TEST(QtEventPumpDeadline, SlowEventsDeliveredByTheWaitDoNotLengthenIt)
{
    struct Case {
        const char* name;
        int paintMs; // a paint pending as the wait begins
        int moveMs; // each mouse move handled during the sleep
        std::uint32_t timeoutMs;
    };
    const Case cases[] = {
        { "a slow paint pending at the call", 150, 0, 200 },
        { "a paint longer than the time-out: no sleep after it", 150, 0, 60 },
        { "slow handlers of input the mask does not admit", 0, 60, 300 },
        { "both", 100, 40, 300 },
    };
    SlowWindow window;
    window.show();
    QCoreApplication::processEvents();
    QtEventPump pump;
    PumpScope scope(pump);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.paintTime = std::chrono::milliseconds(c.paintMs);
        window.moveTime = std::chrono::milliseconds(c.moveMs);
        window.paints = window.moves = 0;
        std::vector<std::unique_ptr<Later>> moves;
        if (c.moveMs > 0) {
            for (auto at : { 20ms, 90ms, 160ms })
                moves.push_back(std::make_unique<Later>(
                    at, [&window] { QCoreApplication::postEvent(&window, mouseMove(window)); }));
        }
        if (c.paintMs > 0)
            window.update();
        const auto start = Clock::now();
        EXPECT_EQ(pump.waitForInput(c.timeoutMs, wake::kKey), WaitResult::TimedOut);
        const double elapsed = msSince(start);
        moves.clear();
        std::cout << "[ measured ] " << c.name << ": a wait of " << c.timeoutMs << " ms took " << elapsed
                  << " ms\n";
        EXPECT_GE(elapsed, c.timeoutMs - kEarliness);
        EXPECT_LT(elapsed, std::max<double>(c.timeoutMs, c.paintMs) + kLateness);
        EXPECT_EQ(window.paints > 0, c.paintMs > 0);
        EXPECT_EQ(window.moves > 0, c.moveMs > 0);
        QCoreApplication::processEvents();
    }
}

} // namespace
