#pragma once

#include <functional>

#include "platform/FileDialog.h"

class QWidget;

namespace platform {

class QtEventPump;

// The file-open dialog as Qt's own (not the desktop's) file dialog, so that it
// behaves alike everywhere: it opens in the current directory with the
// "Slide Show Files (*.dst *.lst)" filter selected, and accepts a name that
// does not exist (the caller's open reports it). The answer is an absolute
// path in UTF-8.
class QtFileDialog : public FileDialog {
public:
    // Gives the dialog's owner at each opening (the main window); null or an
    // empty provider makes it owned by the active window. The pump, if any, is
    // borrowed: the dialog gets its keys even inside a pump.
    using ParentProvider = std::function<QWidget*()>;
    explicit QtFileDialog(ParentProvider parent = {}, QtEventPump* pump = nullptr);

    std::optional<std::string> getOpenFileName() override;
    void setParentProvider(ParentProvider parent) { parent_ = std::move(parent); }

private:
    ParentProvider parent_;
    QtEventPump* pump_;
};

} // namespace platform
