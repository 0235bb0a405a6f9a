/*
 * Builds the Qt services, owns them for its own lifetime and hands them out as one bundle of
 * references. The message boxes and the file dialog borrow the pump created beside them.
 */
#include "platform/QtPlatform.h"

#include "platform/QtCursor.h"
#include "platform/QtDisplay.h"
#include "platform/QtEventPump.h"
#include "platform/QtFileDialog.h"
#include "platform/QtMessageBoxes.h"
#include "platform/QtProfileStore.h"
#include "platform/QtScreenSaver.h"
#include "platform/X11KeyboardLight.h"

namespace platform {

namespace {
std::unique_ptr<QtProfileStore> makeProfile(const std::string& file)
{
    return file.empty() ? std::make_unique<QtProfileStore>() : std::make_unique<QtProfileStore>(file);
}
} // namespace

// Members are built in their declaration order in the class: the pump must stay ahead of the boxes
// and the file dialog, which take its raw pointer, and so it also outlives them.
QtPlatform::QtPlatform(const Options& options)
    : pump_(std::make_unique<QtEventPump>())
    , cursor_(std::make_unique<QtCursor>())
    , light_(std::make_unique<X11KeyboardLight>())
    , display_(std::make_unique<QtDisplay>())
    , boxes_(std::make_unique<QtMessageBoxes>(options.boxCaption, pump_.get()))
    , profile_(makeProfile(options.profileFile))
    , fileDialog_(std::make_unique<QtFileDialog>(QtFileDialog::ParentProvider {}, pump_.get()))
    , screenSaver_(std::make_unique<QtScreenSaver>(options.boxCaption))
{ }

// Defaulted here, where the service types are complete, as the unique_ptr members need to delete
// them.
QtPlatform::~QtPlatform() = default;

Platform QtPlatform::services()
{
    return { *pump_, *cursor_, *light_, *display_, *boxes_, *profile_, *fileDialog_, *screenSaver_ };
}

void QtPlatform::setDialogParent(std::function<QWidget*()> parent)
{
    fileDialog_->setParentProvider(std::move(parent));
}

} // namespace platform
