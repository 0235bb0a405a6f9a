#include "about/AboutBox.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QCloseEvent>

#include "about/FigureFrames.h"
#include "platform/Display.h"
#include "platform/EventPump.h"
#include "res/AboutTemplate.h"
#include "res/Commands.h"

namespace {

constexpr int kClosedThroughOk = 1;
constexpr int kClosedOtherwise = 2;

// About twelve frames, one full turn, a second when no input arrives.
constexpr std::uint32_t kFrameTimeoutMs = 83;
// Every input but mouse movement: moving the mouse over the box must not
// speed up the turn.
constexpr std::uint32_t kWakeMask = platform::wake::kAllInput & ~platform::wake::kMouseMove;

FigureSurface& makeSurface(const platform::DialogBuilder& controls, int id)
{
    return *new FigureSurface(*controls.control(id), FigureFrames::kFrameWidth, FigureFrames::kFrameHeight);
}

} // namespace

AboutBox::AboutBox(platform::EventPump& pump, const platform::Display& display)
    : QDialog(nullptr)
    , pump_(pump)
    , display_(display)
    , controls_(res::kAboutDialog, *this)
    , left_(makeSurface(controls_, res::about::kLeftFigure))
    , right_(makeSurface(controls_, res::about::kRightFigure))
{
    setWindowTitle(QString::fromLatin1(res::kAboutDialog.caption));
    // Closing the box must never end the program, whatever else is visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    controls_.onCommand([this](int id) { onCommand(id); });
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

AboutBox::~AboutBox() = default;

int AboutBox::exec()
{
    initDialog();
    setWindowModality(Qt::ApplicationModal);
    setResult(0);
    QEventLoop modalRun;
    modalRun_ = &modalRun;
    modalRun.exec(QEventLoop::DialogExec);
    modalRun_ = nullptr;
    return result();
}

void AboutBox::done(int result)
{
    hide();
    if (!modalRun_)
        return;
    setResult(result);
    modalRun_->exit();
    modalRun_ = nullptr;
}

void AboutBox::accept()
{
    done(kClosedThroughOk);
}

void AboutBox::reject()
{
    if (animating_)
        hide();
    else
        done(kClosedOtherwise);
}

// Centred on the screen; the platform gives the focus to the default OK
// button when the box is shown.
void AboutBox::initDialog()
{
    const platform::Rect desktop = display_.desktopRect();
    move(desktop.left + (desktop.width() - width()) / 2, desktop.top + (desktop.height() - height()) / 2);
    postCommand(kCommandAnimate);
}

void AboutBox::postCommand(int command)
{
    QMetaObject::invokeMethod(
        this, [this, command] { onCommand(command); }, Qt::QueuedConnection);
}

void AboutBox::onCommand(int command)
{
    if (command == kCommandAnimate)
        runFigureAnimation();
    else if (command == res::about::kOkButton)
        accept();
}

void AboutBox::runFigureAnimation()
{
    const platform::PumpScope pumpScope(pump_);
    animating_ = 1;
    FigureFrames frames(loadFigureStrip());
    const QRect fill = left_.control().rect();
    show();
    const QRgb background = left_.pixelAtOrigin();
    int index = 0;
    while (animating_)
        animateFrame(frames, background, fill, index);
    postCloseRequest();
}

void AboutBox::animateFrame(FigureFrames& frames, QRgb background, const QRect& fill, int& index)
{
    pump_.waitForInput(kFrameTimeoutMs, kWakeMask);
    left_.invalidate();
    right_.invalidate();
    const QImage& frame = frames.draw(index, background, fill);
    left_.copy(frame);
    right_.copyMirrored(frame);
    index = (index + 1) % FigureFrames::kFrameCount;
    animating_ = isVisible() ? 1 : 0;
    if (!animating_)
        return;
    repaint();
    emptyMessageQueue();
}

// Every waiting message of the thread is taken: first what Qt delivers by
// itself (queued calls such as the close request, clicks, paints; on the
// scripted pump nothing else would deliver them), then the pump's key
// messages. A character runs the Cancel action instead of being delivered.
void AboutBox::emptyMessageQueue()
{
    QCoreApplication::processEvents();
    platform::Message message;
    while (pump_.peekMessage(message)) {
        if (message.kind == platform::kChar) {
            reject();
            continue;
        }
        pump_.translateMessage(message);
        pump_.dispatchMessage(message);
    }
}

// Posted to the box itself rather than through its window, whose platform
// window a close box or Alt+F4 may already have taken down.
void AboutBox::postCloseRequest()
{
    QCoreApplication::postEvent(this, new QCloseEvent);
}

QImage AboutBox::surfaceImage(int id) const
{
    if (id == res::about::kLeftFigure)
        return left_.image();
    if (id == res::about::kRightFigure)
        return right_.image();
    return QImage();
}

void AboutBox::closeEvent(QCloseEvent* event)
{
    event->accept();
    reject();
}

// While the figures turn, keys reach the box only as the pump's messages: a
// key-down the pump delivers must not work the dialog's own keyboard handling
// (Enter on the default button would end the run through OK, where every
// character key is to end it through Cancel).
bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && animating_)
        return true;
    return QDialog::eventFilter(watched, event);
}

int AboutBox::onAbout(
    platform::EventPump& pump, const platform::Display& display, const std::function<void()>& activate)
{
    auto box = std::make_unique<AboutBox>(pump, display);
    const int result = box->exec();
    box.reset();
    if (activate)
        activate();
    return result;
}
