#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QtWidgets/QApplication>

#include <unistd.h>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/QtOptions.h"
#include "app/ShowApp.h"
#include "app/TerminationSignals.h"
#include "imglib/ImgLib.h"
#include "platform/QtPlatform.h"
#include "platform/SingleInstance.h"
#include "res/Commands.h"
#include "res/Resources.h"

namespace {

// Status of a start that found a running copy holding the lock that never
// answered: this process runs no second copy.
constexpr int kNoAnswerStatus = 1;
// Status of a remote step that found no running copy to take it.
constexpr int kNoCopyStatus = 1;
constexpr const char* kDesktopEntry = "org.tessaline.Lumaro";

// The command line's own answers and errors, given before any window system
// is opened. Nullopt when the program should start.
std::optional<int> answerCommandLine(const CommandLine& commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::Run:
        break;
    case CommandLine::Action::SendStep:
        if (platform::SingleInstance::sendStep(kWindowTitle, commandLine.remoteStep))
            return 0;
        std::fprintf(
            stderr, "lumaro: --%s: no running copy of Lumaro to tell\n", commandLine.remoteStep.c_str());
        return kNoCopyStatus;
    case CommandLine::Action::PrintHelp:
    case CommandLine::Action::PrintVersion:
        std::fputs(commandLine.text.c_str(), stdout);
        return 0;
    case CommandLine::Action::Fail:
        std::fputs(commandLine.text.c_str(), stderr);
        return CommandLine::kUsageErrorStatus;
    }
    const std::string& folder = commandLine.place.folder;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "lumaro: %s: %s\n", folder.c_str(), std::strerror(errno));
        return CommandLine::kUsageErrorStatus;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine commandLine = parseCommandLine(
        argc, argv, [](const std::string& path) { return ImgLibRecognises(path.c_str()); });
    if (const std::optional<int> status = answerCommandLine(commandLine)) {
        return *status;
    }
    // Qt is given only its own options: nothing of ours can be read as one.
    QtArgumentVector qtArguments(argv[0], commandLine.qtArguments);
    QApplication application(qtArguments.argc(), qtArguments.argv());
    // Names the desktop entry, so that a Wayland compositor finds its icon.
    QGuiApplication::setDesktopFileName(kDesktopEntry);
    initLumaroResources();
    platform::QtPlatform qtPlatform({ kWindowTitle, {} });
    ShowApp showApp(qtPlatform.services());
    qtPlatform.setDialogParent([&showApp] { return static_cast<QWidget*>(showApp.mainWindow()); });
    const bool showMadeForRun = !commandLine.play.sources.empty();
    switch (
        showApp.startUp(commandLine.path, commandLine.place.showFile, commandLine.options, showMadeForRun)) {
    case ShowApp::StartUp::Running: {
        // Told to end, the program closes as its window's close box would
        // close it, so that what it made for the run is removed.
        const TerminationSignals termination([&showApp] {
            if (MainWindow* window = showApp.mainWindow())
                window->close();
        });
        CommandLineShow::expandStandardInput(commandLine.play, stdin);
        showApp.followCommandLine(
            commandLine, [](const std::string& path) { return ImgLibRecognises(path.c_str()); });
        return application.exec();
    }
    case ShowApp::StartUp::HandedOver:
        return 0;
    case ShowApp::StartUp::NoAnswer:
        std::fputs("lumaro: a running copy holds the lock but does not answer\n", stderr);
        return kNoAnswerStatus;
    }
    return kNoAnswerStatus;
}
