#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/MessageBox.h"
#include "platform/QtMessageBoxes.h"
#include "tests/qtplatform/x11/XcbApplicationTest.h"

using namespace platform;
using namespace qtplatform_test;

namespace {

// How a window offers itself to a window manager for the keyboard, read from
// the server as a manager reads it.
struct KeyboardOffer {
    bool inputHint = true; // ICCCM: no WM_HINTS input field means True
    bool takeFocus = false;
};

KeyboardOffer keyboardOfferOf(WId window)
{
    KeyboardOffer offer;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return offer;
    const auto id = static_cast<::Window>(window);
    if (XWMHints* hints = XGetWMHints(display, id)) {
        offer.inputHint = (hints->flags & InputHint) == 0 || hints->input != False;
        XFree(hints);
    }
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, id, &protocols, &count)) {
        const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
        for (int i = 0; i < count; ++i)
            offer.takeFocus = offer.takeFocus
                || protocols[i]
                    == takeFocus; // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic): Xlib's array
        XFree(protocols);
    }
    XCloseDisplay(display);
    return offer;
}

class QtMessageBoxesX11 : public XcbApplicationTest {
protected:
    // The offer of the box that messageBox() shows over `owner`, read once
    // the box is up; the box is then answered with its Yes button.
    KeyboardOffer offerOfBoxOver(QWidget& owner)
    {
        owner.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
        KeyboardOffer offer;
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (!box || !box->isVisible())
                    continue;
                offer = keyboardOfferOf(box->winId());
                box->button(QMessageBox::Yes)->click();
            }
        });
        QtMessageBoxes boxes("Lumaro");
        EXPECT_EQ(boxes.messageBox("Continue slide show?", mb::kYesNoStop), mb::kAnswerYes);
        return offer;
    }
};

// A box over a running show must not look, to a window manager, like a
// window that takes the keyboard: managers activate such a window when it
// maps and lower the full-screen show below their panels for it. Over an
// ordinary window the box is an ordinary dialog that takes the keyboard.
TEST_F(QtMessageBoxesX11, OnlyABoxOverAFullScreenWindowOffersNoKeyboardAtAll)
{
    QWidget show;
    show.showFullScreen();
    const KeyboardOffer overShow = offerOfBoxOver(show);
    EXPECT_FALSE(overShow.inputHint);
    EXPECT_FALSE(overShow.takeFocus);

    QWidget window;
    window.show();
    const KeyboardOffer overWindow = offerOfBoxOver(window);
    EXPECT_TRUE(overWindow.inputHint);
    EXPECT_TRUE(overWindow.takeFocus);
}

} // namespace
