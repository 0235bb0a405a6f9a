#include "app/CommandLine.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <QtCore/QCommandLineParser>
#include <QtCore/QStringList>

#include "app/QtOptions.h"
#include "res/Commands.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "lumaro";
constexpr const char* kDescription
    = "Plays slide shows full screen. With a FOLDER, Lumaro starts in that folder;\n"
      "with a SHOW-FILE, it starts in the file's folder with that show.\n"
      "When Lumaro already runs, the running copy comes forward and, when it is in\n"
      "full mode and no show is playing, changes to the folder and show given.";

// Printed after the options: the keys, Qt's options, and where the rest is.
constexpr const char* kHelpEpilogue = R"(
Keys in the main window:
  S, Ctrl+S, Alt+S, F8        start the show (F8 when it is released)
  F2                          create or update the distribution file
Keys during a show:
  Esc, Pause, F8, w, Ctrl+S   stop the show
  Enter, Ctrl+M               next slide
  Backspace, Ctrl+H           previous slide
  Space, P                    pause and resume

Qt's standard options (-platform NAME, -display DISPLAY, -style STYLE,
-reverse, ...) are passed on to Qt.

The files, the settings and the exit statuses are in 'man lumaro'.
)";

std::string messageFor(const std::string& path, const std::string& problem)
{
    return std::string(kProgram) + ": " + path + ": " + problem + "\n";
}

// The arguments reach the parser one byte a character (Latin-1), so that
// every byte string, valid in the locale's encoding or not, comes back
// exactly as it was given.
QString argumentText(const char* argument)
{
    return QString::fromLatin1(argument);
}

std::string argumentBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// problem: our words (UTF-8) around the words the user gave, which stand as
// their bytes.
std::string usageError(const std::string& problem)
{
    return std::string(kProgram) + ": " + problem + "\nTry '" + kProgram + " --help' for more information.\n";
}

std::vector<QCommandLineOption> optionRowsOf()
{
    std::vector<QCommandLineOption> options;
    for (const ShowOptionRow& row : showOptionRows()) {
        const QString name = QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
        const QString help = QString::fromUtf8(row.help.data(), static_cast<qsizetype>(row.help.size()));
        options.push_back(
            row.isSwitch ? QCommandLineOption(name, help) : QCommandLineOption(name, help, "VALUE"));
    }
    return options;
}

// The table's options that the parser saw; false, with a usage error, for a
// value the option does not take.
bool takeShowOptions(
    const QCommandLineParser& parser, const std::vector<QCommandLineOption>& options, CommandLine& result)
{
    const auto rows = showOptionRows();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const ShowOptionRow& row = rows[index];
        if (!parser.isSet(options[index]))
            continue;
        const std::string text = row.isSwitch ? "1" : argumentBytes(parser.value(options[index]));
        ShowOptions check;
        if (!row.parse(text, check)) {
            result.text = usageError("--" + std::string(row.name) + ": not a value: " + text);
            return false;
        }
        result.options.push_back({ std::string(row.name), text });
    }
    return true;
}

// Qt's help names the program after argv[0], or after a placeholder when no
// application object exists yet; the usage line names it "lumaro".
std::string helpText(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    text.replace(0, text.indexOf('\n'), QString("Usage: %1 [options] [SHOW-FILE | FOLDER]").arg(kProgram));
    return text.toStdString() + kHelpEpilogue;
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
    const SplitArguments split = splitQtOptions(argc, argv);
    QStringList arguments { kProgram };
    for (const std::string& argument : split.own) {
        arguments << argumentText(argument.c_str());
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help({ "h", "help" }, "Shows this help and exits.");
    const QCommandLineOption version({ "v", "version" }, "Shows the program's name and version and exits.");
    parser.addOption(help);
    parser.addOption(version);
    const std::vector<QCommandLineOption> showOptions = optionRowsOf();
    for (const QCommandLineOption& option : showOptions) {
        parser.addOption(option);
    }
    parser.addPositionalArgument("PATH",
        "A slide-show file (a list or a distribution file) to open, or a folder to start in.",
        "[SHOW-FILE | FOLDER]");

    CommandLine result;
    result.qtArguments = split.qt;
    if (!split.error.empty()) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError(split.error);
    } else if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError(argumentBytes(parser.errorText()));
    } else if (parser.isSet(help)) {
        result.action = CommandLine::Action::PrintHelp;
        result.text = helpText(parser);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::PrintVersion;
        result.text = std::string(kWindowTitle) + " " + LUMARO_VERSION + "\n";
    } else if (!takeShowOptions(parser, showOptions, result)) {
        result.action = CommandLine::Action::Fail;
    } else if (parser.positionalArguments().size() > 1) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError("give one show file or folder at most");
    } else if (parser.positionalArguments().size() == 1) {
        const std::string path = argumentBytes(parser.positionalArguments().first());
        if (auto place = startPlaceOf(path, result.text)) {
            result.place = *place;
            result.path = place->showFile.empty() ? place->folder : place->showFile;
        } else {
            result.action = CommandLine::Action::Fail;
        }
    }
    return result;
}
