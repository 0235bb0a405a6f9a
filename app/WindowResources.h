#pragma once

#include <functional>

#include "res/MenuResources.h"

class QIcon;
class QMenu;
class QMenuBar;
class QWidget;

// Turns the main window's resource data into Qt objects. Everything made here
// is a child of the widget it is given and dies with it.
namespace window_resources {

using CommandHandler = std::function<void(int command)>;

// Each entry becomes a shortcut of the window (active while the window is
// the active one), sending its command to handler when it fires.
void attachAccelerators(const res::AcceleratorTable& table, QWidget& window, const CommandHandler& handler);

// Leaves the accelerators typed without Alt to an edit field that has the
// keyboard: there they are the field's keystrokes (S types an S, Ctrl+S does
// nothing), as a dialog's own keyboard handling takes them before the
// window's accelerators. Accelerators with Alt still act from anywhere. The
// filter that does it is a child of the field.
void leaveAcceleratorsToField(const res::AcceleratorTable& table, QWidget& field);

// Fills the menu bar with the menu's popups; each item sends its command to
// handler. onOpening runs each time one of these popups is about to open.
void buildMenu(const res::Menu& menu, QMenuBar& bar, const CommandHandler& handler,
    const std::function<void(QMenu&)>& onOpening);

// Inserts a menu item at a position counted from 0; a position past the end
// appends it. The item sends its command to handler.
void insertMenuItem(QMenu& popup, int position, const res::MenuItem& item, const CommandHandler& handler);

// Icon 128 in all its sizes.
QIcon mainIcon();

} // namespace window_resources
