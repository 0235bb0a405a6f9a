/*
 * Runs a modal Qt file dialog on each request and returns the accepted path as text, or nullopt
 * when the user cancels.
 */
#include "platform/QtFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "platform/QtEventPump.h"

namespace platform {

namespace {
constexpr const char* kFilters = "Slide Show Files (*.dst *.lst);;All Files (*)";
constexpr const char* kCaption = "Open";
} // namespace

QtFileDialog::QtFileDialog(ParentProvider parent, QtEventPump* pump)
    : parent_(std::move(parent))
    , pump_(pump)
{ }

std::optional<std::string> QtFileDialog::getOpenFileName()
{
    QWidget* owner = parent_ ? parent_() : nullptr;
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), kCaption, QDir::currentPath(), kFilters);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile: a typed name need not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Must span exec(): the dialog runs its own event loop, and an active pump would otherwise
    // queue the keys typed into it. The end of the scope resumes capture on both return paths.
    const CaptureSuspension keysToTheDialog(pump_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath())
        .toStdString();
}

} // namespace platform
