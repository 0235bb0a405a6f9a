/*
 * Builds the panel from a layout and routes its events, which arrive through two callbacks set on
 * the builder. Browse fills the path box and then runs the switch callback, while other command
 * numbers leave through the signal. The delay has no field of its own: onSpin reads it from its
 * box, steps it and writes it back.
 */
#include "show/ControlPanel.h"

#include "base/BoundedText.h"
#include "res/PanelTemplates.h"
#include "show/DelayText.h"

namespace {
// With only two positions, the up-down reports a direction, not a delay.
constexpr int kSpinLower = 0;
constexpr int kSpinUpper = 1;
} // namespace

ControlPanel::ControlPanel(
    const platform::DialogTemplate& layout, platform::FileDialog& fileDialog, QWidget* parent)
    : QDialog(parent)
    , fileDialog_(fileDialog)
    , builder_(layout, *this)
{
    // A child of the main window's client area, not a window of its own.
    setWindowFlags(Qt::Widget);
    builder_.onCommand([this](int id) { onCommand(id); });
    builder_.onSpin([this](int, int code, int position) { onSpin(code, position); });
    initPanel();
}

bool ControlPanel::initPanel()
{
    builder_.setSpinRange(res::panel::kDelaySpin, kSpinLower, kSpinUpper);
    builder_.setSpinPosition(res::panel::kDelaySpin, kSpinLower);
    if (QWidget* first = builder_.firstTabStop())
        first->setFocus();
    return true;
}

void ControlPanel::onSpin(int code, int position)
{
    if (code == platform::updown::kEndScroll)
        return;
    const PathText text(controlText(res::panel::kDelayEdit));
    // With "5" in the box, position 1 gives 6 and position 0 gives 4.
    const int delay = delaytext::stepped(text.view(), position == kSpinUpper);
    setControlText(res::panel::kDelayEdit, std::to_string(delay));
}

void ControlPanel::onBrowse()
{
    const std::optional<std::string> path = fileDialog_.getOpenFileName();
    if (!path)
        return;
    setControlText(res::panel::kPathEdit, *path);
    // The callback is set after construction, and calling an empty std::function would throw.
    if (switchShowFile_)
        switchShowFile_();
}

void ControlPanel::accept()
{ }

void ControlPanel::reject()
{ }

void ControlPanel::onCommand(int id)
{
    if (id == res::panel::kBrowseButton)
        onBrowse();
    else
        emit commandRequested(id);
}
