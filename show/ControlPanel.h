#pragma once

#include <functional>

#include <QtWidgets/QDialog>

#include "platform/DialogBuilder.h"
#include "platform/DialogControls.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"

// The control panel: a modeless child dialog that fills the main window,
// built from the full or the restricted layout. It handles its Browse button
// and its up-down control itself and passes every other command (the Start
// button above all) to the main window through commandRequested. Its OK and
// Cancel actions do nothing, so Enter and Esc never close or hide it.
//
// The controls are reached by number through the DialogControls interface.
// The layout is borrowed and must outlive the panel; so must the file dialog.
class ControlPanel : public QDialog, public platform::DialogControls {
    Q_OBJECT

public:
    ControlPanel(
        const platform::DialogTemplate& layout, platform::FileDialog& fileDialog, QWidget* parent = nullptr);

    // The main window's switchShowFile, run after Browse has put a chosen path
    // into the path box; its result is not used.
    void setSwitchShowFile(std::function<bool()> switchShowFile)
    {
        switchShowFile_ = std::move(switchShowFile);
    }

    // Dialog initialisation, run once by the constructor: the up-down control
    // gets the range 0 (lower) to 1 (upper) and the position 0. True: the
    // focus goes to the first tab stop.
    bool initPanel();
    // An up-down notification: steps the delay box by one, up when the
    // position is the upper end, down otherwise; the end-of-scroll code is
    // ignored.
    void onSpin(int code, int position);
    // The Browse button: a chosen file's full path goes into the path box and
    // becomes the current file; a cancelled dialog changes nothing.
    void onBrowse();

    void accept() override;
    void reject() override;

    // The widget of a numbered control, or null.
    QWidget* control(int id) const { return builder_.control(id); }
    const platform::DialogBuilder& layout() const { return builder_; }

    std::string controlText(int id) const override { return builder_.controlText(id); }
    void setControlText(int id, std::string_view text) override { builder_.setControlText(id, text); }
    bool isChecked(int id) const override { return builder_.isChecked(id); }
    void setChecked(int id, bool checked) override { builder_.setChecked(id, checked); }

signals:
    // A command for the main window: a control's number (40006 for Start).
    void commandRequested(int command);

private:
    void onCommand(int id);

    platform::FileDialog& fileDialog_;
    platform::DialogBuilder builder_;
    std::function<bool()> switchShowFile_;
};
