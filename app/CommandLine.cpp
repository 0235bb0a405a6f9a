/*
 * Turns the program's arguments into one CommandLine value. Qt's own options are split off first,
 * QCommandLineParser reads the rest, and a chain of outcomes follows in which the first that
 * applies decides. The helpers fill in the same result one after another: table options, own
 * options, a remote step, then the paths, whose meaning depends on whether --play was already
 * recorded. A failing helper leaves its message in the result's text, which the caller is to
 * print; nothing here prints or exits.
 */
#include "app/CommandLine.h"

#include <algorithm>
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

// Undoes argumentText. It suits only text whose characters are all below U+0100, because Latin-1
// has no byte for others.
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

// Makes one option for each table row, in the table's order. takeShowOptions pairs rows and
// options by index, so no row may be skipped or moved here.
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
        // A switch has no value of its own and is recorded as "1", so both kinds of row pass
        // through the same parse. For an option given several times the parser returns the last
        // value.
        const std::string text = row.isSwitch ? "1" : argumentBytes(parser.value(options[index]));
        // Serves only to test the text and is then dropped; the result keeps the text itself.
        ShowOptions check;
        if (!row.parse(text, check)) {
            // Sets the message only; parseCommandLine sets the Fail action when this function
            // returns false.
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
    // Replaces everything before the first line end, which itself stays and closes the new usage
    // lines.
    text.replace(0, text.indexOf('\n'),
        QString("Usage: %1 [options] [SHOW-FILE | FOLDER]\n"
                "       %1 --play [options] [PICTURE... | FOLDER... | -]\n"
                "       %1 --next | --previous | --pause | --stop")
            .arg(kProgram));
    return text.toStdString() + kHelpEpilogue;
}

// The program's own options besides the table's.
struct OwnOptions {
    QCommandLineOption play { { "p", "play" },
        "Starts the show at once, as F8 does: the show given, or one made of the pictures, the folders and "
        "the paths read from standard input (-) given." };
    QCommandLineOption exit { "exit",
        "With --play: ends the program when the show ends (status 1 when it could "
        "not start)." };
    QCommandLineOption recursive { "recursive", "With --play: the pictures of subfolders too, depth first." };
    QCommandLineOption null { "null",
        "With --play -: the paths on standard input end with NUL, not a line end." };
    QCommandLineOption delay { "delay", "Each slide stays SECONDS (0 to 999, fractions allowed: 0.5).",
        "SECONDS" };
    QCommandLineOption next { "next", "Tells the running copy's show to go to the next slide, as Enter." };
    QCommandLineOption previous { "previous",
        "Tells the running copy's show to go back a slide, as Backspace." };
    QCommandLineOption pause { "pause", "Tells the running copy's show to pause or resume, as Space." };
    QCommandLineOption stop { "stop", "Tells the running copy's show to stop, as Esc." };

    // The parser keeps copies and is later asked by the names in these members. An option left out
    // of this list would be refused as unknown.
    void addTo(QCommandLineParser& parser) const
    {
        for (const QCommandLineOption* option :
            { &play, &exit, &recursive, &null, &delay, &next, &previous, &pause, &stop })
            parser.addOption(*option);
    }
};

// Always returns false, so that a bool helper can record the failure and stop in one statement.
bool fail(CommandLine& result, const std::string& problem)
{
    result.action = CommandLine::Action::Fail;
    result.text = usageError(problem);
    return false;
}

// Returns true both when no step was named and when one was accepted; the action tells them apart,
// Run staying as it was and SendStep meaning that no paths are to be read.
bool takeRemoteStep(const QCommandLineParser& parser, const OwnOptions& own, CommandLine& result)
{
    const std::pair<const QCommandLineOption*, const char*> steps[] = { { &own.next, "next" },
        { &own.previous, "previous" }, { &own.pause, "pause" }, { &own.stop, "stop" } };
    for (const auto& [option, word] : steps) {
        if (!parser.isSet(*option))
            continue;
        // Each option is looked at once, so --next given twice passes, while --next with --stop
        // fails here at the second name.
        if (!result.remoteStep.empty())
            return fail(result, "give one of --next, --previous, --pause and --stop");
        result.remoteStep = word;
    }
    if (result.remoteStep.empty())
        return true;
    if (parser.isSet(own.play) || !parser.positionalArguments().isEmpty())
        return fail(
            result, "--" + result.remoteStep + " goes to the running copy alone: no paths, no --play");
    result.action = CommandLine::Action::SendStep;
    return true;
}

// Records the play switches before the remote step is examined. The check of --exit comes first,
// so --exit --next without --play is reported as an --exit error.
bool takeOwnOptions(const QCommandLineParser& parser, const OwnOptions& own, CommandLine& result)
{
    if (parser.isSet(own.delay)) {
        const std::string text = argumentBytes(parser.value(own.delay));
        const std::optional<int> delay = commandLineDelayMs(text);
        if (!delay)
            return fail(result, "--delay: not a delay in seconds from 0 to 999: " + text);
        result.delayMs = *delay;
    }
    result.play.play = parser.isSet(own.play);
    result.play.exitAfter = parser.isSet(own.exit);
    result.play.recursive = parser.isSet(own.recursive);
    result.play.nulSeparated = parser.isSet(own.null);
    if (result.play.exitAfter && !result.play.play)
        return fail(result, "--exit goes with --play");
    return takeRemoteStep(parser, own, result);
}

// Uses the error_code overloads, so a folder that cannot be read counts as holding no show instead
// of throwing. A folder bearing one of these names does not count either.
bool holdsShowFile(const fs::path& folder)
{
    std::error_code error;
    return fs::is_regular_file(folder / "lumaro.dst", error)
        || fs::is_regular_file(folder / "lumrest.dst", error);
}

// One argument as the place to start in (a show file, or a folder), as a start
// without --play takes it.
bool takePlace(const std::string& path, CommandLine& result)
{
    // On failure startPlaceOf has already written its message into the result's text, so only the
    // action is left to set.
    const std::optional<StartPlace> place = startPlaceOf(path, result.text);
    if (!place) {
        result.action = CommandLine::Action::Fail;
        return false;
    }
    result.place = *place;
    result.path = place->showFile.empty() ? place->folder : place->showFile;
    return true;
}

// With --play one argument keeps its meaning when it is a show file or a
// folder holding a show; anything else is a source of a show made for the run.
void takePlayArguments(
    const std::vector<std::string>& paths, const PictureTest& isPicture, CommandLine& result)
{
    // A lone "-" means standard input and is never looked up as a file name. Two or more arguments
    // are all sources, even if one is a show file, and with none the source list stays empty.
    if (paths.size() == 1 && paths.front() != "-") {
        std::error_code error;
        const fs::file_status status = fs::status(paths.front(), error);
        const bool showFolder = fs::is_directory(status) && holdsShowFile(paths.front());
        const bool showFile = fs::is_regular_file(status) && !(isPicture && isPicture(paths.front()));
        // A missing path goes to takePlace for its "no such file or folder" message. A single
        // picture, a folder without a show file, or a path whose status cannot be read falls
        // through and becomes a source.
        if (showFolder || showFile || status.type() == fs::file_type::not_found) {
            takePlace(paths.front(), result);
            return;
        }
    }
    result.play.sources = paths;
}

// Needs takeOwnOptions to have run, because it reads the --play flag from the result. Without
// --play and without arguments, place and path stay empty. The value of fail() can be ignored
// here, since the result already carries the failure.
void takeArguments(const QCommandLineParser& parser, const PictureTest& isPicture, CommandLine& result)
{
    std::vector<std::string> paths;
    for (const QString& argument : parser.positionalArguments())
        paths.push_back(argumentBytes(argument));
    if (result.play.play)
        takePlayArguments(paths, isPicture, result);
    else if (paths.size() > 1)
        fail(result, "give one show file or folder at most (or --play)");
    else if (paths.size() == 1)
        takePlace(paths.front(), result);
}

} // namespace

std::optional<StartPlace> startPlaceOf(const std::string& path, std::string& error)
{
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    // Tested before the error code, which may also be set for a missing path; the other order
    // could give the system's wording instead of this one.
    if (status.type() == fs::file_type::not_found) {
        error = messageFor(path, "no such file or folder");
        return std::nullopt;
    }
    if (code) {
        error = messageFor(path, code.message());
        return std::nullopt;
    }
    // Normalising works on the text alone and does not resolve symbolic links: "a/link/.." becomes
    // "a/" wherever the link points. An error from absolute() is kept in code and checked after
    // the trailing slash is dealt with.
    fs::path absolute = fs::absolute(path, code).lexically_normal();
    // A path ending in a slash has no file name, and its parent is the same path without the
    // slash. The root "/" has no relative part and is left alone.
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
        // For /home/u/trip.dst the folder is /home/u and the show file is the full path.
        return StartPlace { absolute.parent_path().string(), absolute.string() };
    }
    error = messageFor(path, "neither a folder nor a regular file");
    return std::nullopt;
}

// Whole seconds and up to three decimals are read as digits, so no value of
// any length can overflow; further decimals are dropped.
std::optional<int> commandLineDelayMs(const std::string& text)
{
    constexpr long long kMaxMs = 999'000;
    constexpr std::size_t kDecimalsKept = 3;
    const std::size_t point = text.find('.');
    // Without a point, find returns npos and the whole text is taken. A second point stays in the
    // fraction and fails the digit test, as do signs and spaces.
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto digitsOnly = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One side of the point may be empty: ".5" gives 500 and "5." gives 5000, but "." alone and an
    // empty text are refused.
    if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction))
        return std::nullopt;
    long long ms = 0;
    for (const char digit : whole) {
        ms = ms * 10 + (digit - '0');
        // Here ms still counts whole seconds, so this test only keeps the number small enough for
        // the multiplication below. "1000" passes it, becomes 1000000 and is refused by the last
        // check.
        if (ms > kMaxMs)
            return std::nullopt;
    }
    ms *= 1000;
    // Padding makes the digits count as thousandths: "5" becomes "500", "0625" is cut to "062",
    // which is 62 ms, and an empty fraction gives 0.
    const std::string kept = (fraction + "000").substr(0, kDecimalsKept);
    ms += std::stoll(kept);
    // Refuses 999.001, which gives 999001, but accepts 999.0005, whose fourth decimal was already
    // dropped.
    if (ms > kMaxMs)
        return std::nullopt;
    return static_cast<int>(ms);
}

CommandLine parseCommandLine(int argc, const char* const* argv, const PictureTest& isPicture)
{
    const SplitArguments split = splitQtOptions(argc, argv);
    // The parser takes the first entry as the program's name and skips it, so without this one the
    // user's first argument would be lost.
    QStringList arguments { kProgram };
    for (const std::string& argument : split.own) {
        arguments << argumentText(argument.c_str());
    }
    // Help and version are added as ordinary options and parse() is used rather than process(),
    // which would print and end the program by itself.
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
    const OwnOptions own;
    own.addTo(parser);
    parser.addPositionalArgument("PATH",
        "A slide-show file (a list or a distribution file) to open, or a folder to start in; with --play "
        "also "
        "pictures, folders of pictures and - (standard input).",
        "[SHOW-FILE | FOLDER]");

    CommandLine result;
    result.qtArguments = split.qt;
    if (!split.error.empty()) {
        result.action = CommandLine::Action::Fail;
        result.text = usageError(split.error);
    } else if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Fail;
        // The parser's message quotes arguments as one character a byte, so it is turned back into
        // bytes the way an argument is.
        result.text = usageError(argumentBytes(parser.errorText()));
    } else if (parser.isSet(help)) {
        result.action = CommandLine::Action::PrintHelp;
        result.text = helpText(parser);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::PrintVersion;
        result.text = std::string(kWindowTitle) + " " + LUMARO_VERSION + "\n";
    } else if (!takeShowOptions(parser, showOptions, result)) {
        result.action = CommandLine::Action::Fail;
    } else if (takeOwnOptions(parser, own, result) && result.action == CommandLine::Action::Run) {
        takeArguments(parser, isPicture, result);
    }
    return result;
}
