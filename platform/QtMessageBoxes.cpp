#include "platform/QtMessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

QtMessageBoxes::QtMessageBoxes(std::string caption, QtEventPump* pump)
    : caption_(std::move(caption))
    , pump_(pump)
{ }

int QtMessageBoxes::messageBox(const std::string& text, unsigned flags)
{
    const QMessageBox::StandardButtons buttons = buttonsOf(flags);
    AnswerBox box(iconOf(flags), QString::fromStdString(caption_), buttons, QApplication::activeWindow());
    // A picture path such as "<b>x</b>.dst" must read as those characters.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    const CaptureSuspension keysToTheBox(pump_);
    box.exec();
    return answerOf(box.standardButton(box.clickedButton()), buttons);
}

} // namespace platform
