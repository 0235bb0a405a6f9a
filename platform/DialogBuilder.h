#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DialogControls.h"
#include "platform/DialogTemplate.h"

class QObject;
class QRect;
class QWidget;

namespace platform {

// Notification codes of an up-down control, as its handler receives them.
namespace updown {
inline constexpr int kThumbPosition = 4; // an arrow was pressed (or repeats while held)
inline constexpr int kEndScroll = 8; // the mouse button was released
} // namespace updown

// Turns a dialog template into widgets inside a parent widget and reaches them
// by number. A text that labels a control is tied to it, so a screen reader
// names the control after it; an up-down control's arrows are named after
// their buddy. Dialog units become pixels through the template font (the
// platform's sans-serif UI font at the template's size), which the parent
// takes as its font: a horizontal unit is a quarter of the average character
// width, a vertical unit an eighth of the character height. The parent is
// given the template's size as its fixed size.
//
// The widgets are children of the parent and die with it; the builder only
// keeps pointers to them, so it must not outlive the parent. Once the builder
// is gone its handlers are no longer called: a builder may be dropped as soon
// as the widgets stand when nobody listens to them. Numbered
// controls are found by their numbers; a control whose number is absent is
// read as empty and unchecked, and writing it does nothing. Texts pass as the
// platform's 8-bit text.
class DialogBuilder : public DialogControls {
public:
    // Called with the number of a push button or check box when it is clicked.
    using CommandHandler = std::function<void(int id)>;
    // Called with the number of an up-down control, a notification code and
    // its position after the press.
    using SpinHandler = std::function<void(int id, int code, int position)>;

    DialogBuilder(const DialogTemplate& dialog, QWidget& parent);
    ~DialogBuilder() override;
    DialogBuilder(const DialogBuilder&) = delete;
    DialogBuilder& operator=(const DialogBuilder&) = delete;

    // The widget of a numbered control, or null.
    QWidget* control(int id) const;
    // The first control, in creation order, that is a tab stop.
    QWidget* firstTabStop() const { return firstTabStop_; }
    // Pixels of a length in horizontal or vertical dialog units.
    int pixelsX(int dialogUnits) const;
    int pixelsY(int dialogUnits) const;

    void onCommand(CommandHandler handler) { commandHandler_ = std::move(handler); }
    void onSpin(SpinHandler handler) { spinHandler_ = std::move(handler); }
    // The range and position of an up-down control.
    void setSpinRange(int id, int lower, int upper);
    void setSpinPosition(int id, int position);

    std::string controlText(int id) const override;
    void setControlText(int id, std::string_view text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;

private:
    struct Units {
        int charWidth;
        int charHeight;
    };

    QRect placeOf(const ControlTemplate& control) const;
    // Makes and places one control; returns its widget.
    QWidget* build(const ControlTemplate& control, QWidget& parent, QWidget* previous);
    QWidget* makeWidget(const ControlTemplate& control, QWidget& parent);
    QWidget* makeButton(const ControlTemplate& control, QWidget& parent);
    QWidget* makeCheckBox(const ControlTemplate& control, QWidget& parent);
    QWidget* makeSpin(const ControlTemplate& control, QWidget& parent);
    static void placeBesideBuddy(QWidget& spin, QWidget& buddy);
    void tieLabels(const DialogTemplate& dialog, const std::vector<QWidget*>& built) const;
    void notifyCommand(int id) const;

    // The receiver of every widget's notification: the connections end with it.
    std::unique_ptr<QObject> listener_;
    Units units_ {};
    std::map<int, QWidget*> controls_;
    // The bytes last given to each edit box and the text it showed for them:
    // a path that is no text in the locale's encoding (a file name is bytes)
    // comes back as it was given until the user changes the box.
    struct EditBytes {
        std::string bytes;
        std::string shown; // the box's text as controlText reads it
    };
    std::map<int, EditBytes> editBytes_;
    QWidget* firstTabStop_ = nullptr;
    CommandHandler commandHandler_;
    SpinHandler spinHandler_;
};

} // namespace platform
