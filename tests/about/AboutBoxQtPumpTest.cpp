#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include "about/AboutBox.h"
#include "platform/QtEventPump.h"
#include "platform/scripted/ScriptedPlatform.h"

namespace {

// On the Qt pump the keys typed into the box come back from the pump's queue
// and are delivered to the widget that was to receive them; the box's own
// keyboard handling must not act on them while the figures turn. Real time,
// a few hundred milliseconds per case; nothing depends on the timing.
struct KeyCase {
    const char* name;
    Qt::Key key;
    int result;
};

QWidget& keyTarget(AboutBox& box)
{
    return box.focusWidget() ? *box.focusWidget() : box;
}

TEST(AboutBoxOnTheQtPump, TypedKeysEndTheRunThroughCancelAndOkThroughOk)
{
    const KeyCase cases[] = {
        { "Enter", Qt::Key_Return, 2 },
        { "Space", Qt::Key_Space, 2 },
        { "Esc", Qt::Key_Escape, 2 },
        { "letter", Qt::Key_M, 2 },
    };
    platform::QtEventPump pump;
    platform::scripted::ScriptedDisplay display;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        AboutBox box(pump, display);
        bool visibleAfterArrow = false;
        QTimer::singleShot(100, &box, [&] { QTest::keyClick(&keyTarget(box), Qt::Key_Left); });
        QTimer::singleShot(250, &box, [&] { QTest::keyClick(&keyTarget(box), Qt::Key_F5); });
        QTimer::singleShot(400, &box, [&] {
            visibleAfterArrow = box.isVisible() && box.animating();
            QTest::keyClick(&keyTarget(box), c.key);
        });
        QTimer::singleShot(5000, &box, [&] {
            ADD_FAILURE() << "still open";
            box.done(-1);
        });
        EXPECT_EQ(box.exec(), c.result);
        EXPECT_TRUE(visibleAfterArrow) << "keys without a character leave the box open";
        EXPECT_FALSE(pump.pumpActive());
    }
}

TEST(AboutBoxOnTheQtPump, ClickingOkEndsTheRunWithOne)
{
    platform::QtEventPump pump;
    platform::scripted::ScriptedDisplay display;
    AboutBox box(pump, display);
    QTimer::singleShot(200, &box, [&] { QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton); });
    QTimer::singleShot(5000, &box, [&] {
        ADD_FAILURE() << "still open";
        box.done(-1);
    });
    EXPECT_EQ(box.exec(), 1);
}

} // namespace
