#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>

#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include "res/Commands.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "lumaro";
constexpr const char* kDescription
    = "Plays slide shows full screen. With a FOLDER, Lumaro starts in that folder;\n"
      "with a SHOW-FILE, it starts in the file's folder with that show.\n"
      "When Lumaro already runs, the running copy comes forward and, when it is in\n"
      "full mode and no show is playing, changes to the folder and show given.";

std::string messageFor(const std::string& path, const std::string& problem)
{
    return std::string(kProgram) + ": " + path + ": " + problem + "\n";
}

std::string usageError(const QString& problem)
{
    return std::string(kProgram) + ": " + problem.toStdString() + "\nTry '" + kProgram
        + " --help' for more information.\n";
}

// Qt's help names the program after argv[0], or after a placeholder when no
// application object exists yet; the usage line names it "lumaro".
std::string helpText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    text.replace(0, text.indexOf('\n'), QString("Usage: %1 [options] [SHOW-FILE | FOLDER]").arg(kProgram));
    return text.toStdString();
}

} // namespace

std::optional<StartPlace> startPlaceOf(const std::string& path, std::string& error)
{
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (status.type() == fs::file_type::not_found) {
        error = messageFor(path, "no such file or folder");
        return std::nullopt;
    }
    if (code) {
        error = messageFor(path, code.message());
        return std::nullopt;
    }
    fs::path absolute = fs::absolute(path, code).lexically_normal();
    if (absolute.has_relative_path() && !absolute.has_filename()) {
        absolute = absolute.parent_path(); // "pictures/." normalises to "pictures/"
    }
    if (code) {
        error = messageFor(path, code.message());
        return std::nullopt;
    }
    if (fs::is_directory(status)) {
        return StartPlace { absolute.string(), {} };
    }
    if (fs::is_regular_file(status)) {
        return StartPlace { absolute.parent_path().string(), absolute.string() };
    }
    error = messageFor(path, "neither a folder nor a regular file");
    return std::nullopt;
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    QStringList arguments { kProgram };
    for (int index = 1; index < argc; ++index) {
        arguments << QFile::decodeName(argv[index]);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help({ "h", "help" }, "Shows this help and exits.");
    const QCommandLineOption version({ "v", "version" }, "Shows the program's name and version and exits.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument("PATH",
        "A slide-show file (a list or a distribution file) to open, or a folder to start in.",
        "[SHOW-FILE | FOLDER]");

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError(parser.errorText());
    } else if (parser.isSet(help)) {
        result.action = CommandLine::Action::PrintHelp;
        result.text = helpText(parser);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::PrintVersion;
        result.text = std::string(kWindowTitle) + " " + LUMARO_VERSION + "\n";
    } else if (parser.positionalArguments().size() > 1) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError("give one show file or folder at most");
    } else if (parser.positionalArguments().size() == 1) {
        const std::string path = QFile::encodeName(parser.positionalArguments().first()).toStdString();
        if (auto place = startPlaceOf(path, result.text)) {
            result.place = *place;
            result.path = place->showFile.empty() ? place->folder : place->showFile;
        } else {
            result.action = CommandLine::Action::Fail;
        }
    }
    return result;
}
