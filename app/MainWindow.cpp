#include "app/MainWindow.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>

#include "about/AboutBox.h"
#include "app/WindowResources.h"
#include "base/MessageText.h"
#include "picture/SlideViewer.h"
#include "platform/QtDisplay.h"
#include "playback/CaptionBar.h"
#include "playback/SlideShowRunner.h"
#include "res/Commands.h"
#include "res/MenuResources.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"
#include "show/DistributionWriter.h"
#include "show/ProfileKeys.h"
#include "show/RestrictedMode.h"
#include "show/SettingsController.h"

namespace {

constexpr int kInitialSize = 10; // the window's size before it is fitted to the panel
constexpr int kWarnedColourCounts[] = { 256, 16 };
constexpr const char* kColourWarningFormat
    = "%d color desktop detected.\n\nThis program requires a minimum of 32K\n desktop colors to function "
      "optimally.\n\nDo you want to keep this warning enabled?";

// A title bar with the window menu and a minimise box; no sizing border and
// no maximise box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

MainWindow::MainWindow(platform::Platform services, std::string_view startShowFile,
    const OptionTexts& commandLineOptions, bool quietStart)
    : services_(services)
    , imageLibrary_(decoderBesideProgram())
{
    const auto command = [this](int number) { onCommand(number); };
    window_resources::attachAccelerators(res::kButtons, *this, command);
    setWindowIcon(window_resources::mainIcon());
    window_resources::buildMenu(
        res::kMainMenu, *menuBar(), command, [this](QMenu& popup) { onInitMenuPopup(popup); });
    buildWindow();
    createPanel();
    fitToPanel();
    centreOnPrimaryScreen();
    controlPanel_->show();
    captionBar_ = std::make_unique<CaptionBar>();
    viewer_ = std::make_unique<SlideViewer>(services_, imageLibrary_);
    captionBar_->attachTo(viewer_->backdropWidget());
    viewer_->setCloseRequestHandler([this] { stopShow(); });
    settings_ = std::make_unique<SettingsController>(state_, *controlPanel_, services_);
    runner_ = std::make_unique<SlideShowRunner>(state_, *settings_, *this, *captionBar_, *viewer_, services_);
    settings_->setCommandLineOptions(commandLineOptions);
    settings_->loadSettings(startShowFile, !quietStart);
    writer_ = std::make_unique<DistributionWriter>(state_, services_, *settings_);
    warnColourDepth();
    activate();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow()
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setWindowFlags(kWindowFlags);
    setWindowTitle(kWindowTitle);
    setGeometry(0, 0, kInitialSize, kInitialSize);
}

void MainWindow::createPanel()
{
    state_.restricted = restrictedFileOpens() ? 1 : 0;
    const platform::DialogTemplate& layout = state_.restricted ? res::kRsControls : res::kExControls;
    controlPanel_ = std::make_unique<ControlPanel>(layout, services_.fileDialog, this);
    controlPanel_->setSwitchShowFile([this] { return settings_->switchShowFile(); });
    connect(controlPanel_.get(), &ControlPanel::commandRequested, this, &MainWindow::onCommand);
    // Alt+S belongs to the accelerator table; the button's own mnemonic for
    // the same key would make both ambiguous, and neither would fire.
    if (auto* start = qobject_cast<QAbstractButton*>(controlPanel_->control(res::panel::kStartButton))) {
        start->setShortcut(QKeySequence());
    }
    for (QLineEdit* field : controlPanel_->findChildren<QLineEdit*>()) {
        window_resources::leaveAcceleratorsToField(res::kButtons, *field);
    }
    setCentralWidget(controlPanel_.get());
}

// The client area below the menu bar is exactly the panel; the window cannot
// be resized.
void MainWindow::fitToPanel()
{
    const QSize panel = controlPanel_->size();
    int menuHeight = menuBar()->heightForWidth(panel.width());
    if (menuHeight < 0) {
        menuHeight = menuBar()->sizeHint().height();
    }
    setFixedSize(panel.width(), menuHeight + panel.height());
}

void MainWindow::centreOnPrimaryScreen()
{
    const platform::Rect area = services_.display.screens().front().geometry;
    move(area.left + (area.width() - frameGeometry().width()) / 2,
        area.top + (area.height() - frameGeometry().height()) / 2);
}

void MainWindow::warnColourDepth()
{
    platform::ProfileStore& profile = services_.profile;
    if (profile.readInt(profile::kSection, profile::kColourWarning, profile::kDefaultColourWarning) == 0) {
        return;
    }
    const platform::Display& display = services_.display;
    const int colours = display.hasPaletteCapability() ? display.paletteSize() : display.numColors();
    if (std::find(std::begin(kWarnedColourCounts), std::end(kWarnedColourCounts), colours)
        == std::end(kWarnedColourCounts)) {
        return;
    }
    if (services_.boxes.messageBox(
            fillMessage(kColourWarningFormat, { colours }), platform::mb::kYesNoExclamation)
        == platform::mb::kAnswerNo) {
        profile.writeInt(profile::kSection, profile::kColourWarning, 0);
    }
}

void MainWindow::activate()
{
    raise();
    activateWindow();
}

bool MainWindow::showInProgress() const
{
    return runner_ && runner_->inProgress();
}

void MainWindow::moveToFolder(std::string_view showFile)
{
    if (!controlPanel_) {
        return;
    }
    if (!showFile.empty()) {
        controlPanel_->setControlText(res::panel::kPathEdit, showFile);
        settings_->switchShowFile();
        return;
    }
    if (settings_->openShowFile(state_.file.showPath.view()) && state_.file.isDistribution) {
        settings_->readFileSettings(state_.file.showPath.view());
    }
}

void MainWindow::onCommand(int command)
{
    if (!controlPanel_) {
        return; // closed: a command posted before the close finds nothing to act on
    }
    switch (command) {
    case kCommandStart:
        runSlideShow();
        break;
    case kCommandCreateDistribution:
        onCreateDistributionFile();
        break;
    case kCommandAbout:
        onAbout();
        break;
    default:
        break;
    }
}

bool MainWindow::runSlideShow()
{
    const bool played = runner_->runSlideShow();
    closeIfAsked();
    return played;
}

void MainWindow::closeIfAsked()
{
    if (closePending_) {
        // Queued: the handler that started the show (a panel button, say) is
        // still on the stack and must not lose its widget under it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

bool MainWindow::startShow()
{
    return controlPanel_ && runSlideShow();
}

bool MainWindow::startListShow(const std::string& listPath, std::function<void()> rereadSources)
{
    if (!controlPanel_)
        return false;
    const bool played = runner_->runListShow(listPath, std::move(rereadSources));
    closeIfAsked();
    return played;
}

void MainWindow::remoteStep(RemoteStep step)
{
    if (runner_)
        runner_->remoteStep(step);
}

void MainWindow::onCreateDistributionFile()
{
    writer_->onCreateDistributionFile();
}

void MainWindow::onAbout()
{
    AboutBox::onAbout(services_.pump, services_.display, [this] { activate(); });
}

void MainWindow::onInitMenuPopup(QMenu& popup)
{
    if (distributionItemAdded_) {
        return;
    }
    distributionItemAdded_ = true;
    window_resources::insertMenuItem(popup, res::kCreateDistributionPosition, res::kCreateDistributionItem,
        [this](int number) { onCommand(number); });
}

void MainWindow::hideMainWindow()
{
    hide();
}

platform::Rect MainWindow::mainWindowFrame() const
{
    QRect frame = frameGeometry();
    if (!platform::windowPositionsKnown() && screen())
        frame = screen()->geometry();
    return { frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height() };
}

// A window whose screen went away during the show would come back where no
// screen shows it.
void MainWindow::restoreMainWindow()
{
    if (!platform::centreOnAScreen(services_.display.screens(), mainWindowFrame()))
        centreOnPrimaryScreen();
    showNormal();
    activate();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (runner_->inProgress()) {
        // The run loop is still on the stack: end the show, close after it.
        event->ignore();
        closePending_ = true;
        stopShow();
        return;
    }
    onClose();
    event->accept();
    // The program ends here and nowhere else: closing a show window, or the
    // last visible one, does not quit.
    QCoreApplication::quit();
}

void MainWindow::stopShow()
{
    if (!runner_ || !runner_->inProgress())
        return;
    runner_->requestStop();
    // The wait sleeps until input or posted work arrives: a queued call
    // wakes it, and it then sees the stop.
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);
}

void MainWindow::onClose()
{
    runner_.reset();
    viewer_.reset();
    writer_.reset();
    settings_.reset();
    controlPanel_.reset();
    captionBar_.reset();
}
