#include "platform/QtMessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "platform/KeyboardRefusal.h"
#include "platform/QtEventPump.h"

namespace platform {

namespace {

constexpr unsigned kButtonsMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kOkCancel = 0x01;
constexpr unsigned kYesNoCancel = 0x03;
constexpr unsigned kYesNo = 0x04;
constexpr unsigned kIconStop = 0x10;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconExclamation = 0x30;
constexpr unsigned kIconInformation = 0x40;
constexpr int kAnswerCancel = 2;

QMessageBox::StandardButtons buttonsOf(unsigned flags)
{
    switch (flags & kButtonsMask) {
    case kOkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case kYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(unsigned flags)
{
    switch (flags & kIconMask) {
    case kIconStop:
        return QMessageBox::Critical;
    case kIconQuestion:
        return QMessageBox::Question;
    case kIconExclamation:
        return QMessageBox::Warning;
    case kIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int answerOf(QMessageBox::StandardButton button, QMessageBox::StandardButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return mb::kAnswerOk;
    case QMessageBox::Yes:
        return mb::kAnswerYes;
    case QMessageBox::No:
        return mb::kAnswerNo;
    case QMessageBox::Cancel:
        return kAnswerCancel;
    default:
        // Closed without a button (the box was destroyed, say): the safe answer.
        return buttons.testFlag(QMessageBox::No) ? mb::kAnswerNo : mb::kAnswerOk;
    }
}

// A Yes/No question has no escape answer: Esc and the close box do nothing,
// and the box offers no close box. Other boxes close on Esc as Qt's do.
class AnswerBox : public QMessageBox {
public:
    AnswerBox(
        QMessageBox::Icon icon, const QString& title, QMessageBox::StandardButtons buttons, QWidget* owner)
        : QMessageBox(icon, title, QString(), buttons, owner)
        , escapable_(buttons != (QMessageBox::Yes | QMessageBox::No))
    {
        // Set first: setting the modality re-parents the box with a dialog's
        // default window flags.
        setWindowModality(Qt::ApplicationModal);
        if (!escapable_)
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!escapable_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!escapable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool escapable_;
};

// Hands the keys typed at a window to a box standing over it that does not
// have the keyboard itself, for the life of this object.
class KeysToTheBox : public QObject {
public:
    KeysToTheBox(QWidget& window, QMessageBox& box)
        : window_(window)
        , box_(box)
    {
        window_.installEventFilter(this);
    }
    ~KeysToTheBox() override { window_.removeEventFilter(this); }
    KeysToTheBox(const KeysToTheBox&) = delete;
    KeysToTheBox& operator=(const KeysToTheBox&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        QWidget* target = box_.focusWidget() ? box_.focusWidget() : &box_;
        QCoreApplication::sendEvent(target, event);
        return true;
    }

private:
    QWidget& window_;
    QMessageBox& box_;
};

// Runs the box until it is answered. Over a full-screen window (a running
// show) the box leaves the keyboard with that window and is handed its keys:
// a window manager lowers a full-screen window below its panels as soon as
// another window, the box included, takes the keyboard or is activated. Such
// a box refuses the keyboard in the window system's terms and is no
// window-manager modal, either of which would make a manager activate it;
// nothing else of the program takes input while a show runs. Its buttons
// still take clicks.
void runBox(AnswerBox& box, QWidget* owner)
{
    if (!owner || !owner->isFullScreen()) {
        box.exec();
        return;
    }
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    refuseKeyboard(box);
    const KeysToTheBox keys(*owner, box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    if (QAbstractButton* button = box.defaultButton())
        button->setFocus();
    loop.exec(QEventLoop::DialogExec);
}

} // namespace

QtMessageBoxes::QtMessageBoxes(std::string caption, QtEventPump* pump)
    : caption_(std::move(caption))
    , pump_(pump)
{ }

int QtMessageBoxes::messageBox(const std::string& text, unsigned flags)
{
    const QMessageBox::StandardButtons buttons = buttonsOf(flags);
    QWidget* owner = QApplication::activeWindow();
    AnswerBox box(iconOf(flags), QString::fromStdString(caption_), buttons, owner);
    // A picture path such as "<b>x</b>.dst" must read as those characters.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    const CaptureSuspension keysToTheBox(pump_);
    runBox(box, owner);
    return answerOf(box.standardButton(box.clickedButton()), buttons);
}

} // namespace platform
