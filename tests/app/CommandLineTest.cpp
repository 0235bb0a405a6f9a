/*
 * Feeds argument lists to parseCommandLine and checks the action it chooses, the text to print,
 * and the places, sources, options and delay it extracts. Most tests are tables of cases that go
 * through the parse helper, which builds an argv as a program would receive it. The parser looks
 * at the disk to tell folders, show files and other things apart, so the fixture creates real
 * entries in a temporary folder before each test.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "res/AboutTemplate.h"
#include "tests/support/TempFolder.h"

namespace {

using Action = CommandLine::Action;

// Takes the arguments by value so that the program name can be put in front as argv[0], where the
// parser expects it. The default isPicture is an empty test, enough for the cases that do not sort
// pictures from shows.
CommandLine parse(std::vector<std::string> arguments, const PictureTest& isPicture = {})
{
    arguments.insert(arguments.begin(), "lumaro");
    // Filled after the insert above, because these pointers refer into the strings and moving a
    // string could leave its pointer dangling. They are good for this one call.
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), isPicture);
}

// A folder with a show, a FIFO and a subfolder; paths are given relative to
// the process's folder where the case says so.
class CommandLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        show_ = folder_.write("summer.dst", "[ImageFiles]\n");
        std::filesystem::create_directory(folder_.path() / "pictures");
        // A FIFO exists but is neither a folder nor a regular file, so it exercises a refusal
        // different from that of a missing path.
        ASSERT_EQ(::mkfifo(folder_.file("pipe").c_str(), 0600), 0);
    }

    TempFolder folder_;
    // The full path of the show file, used both as an argument and as the expected result.
    std::string show_;
};

// One command line and its expected outcome. Paths are kept relative to the test folder because
// its location is not known until the fixture exists, while the table is built before that.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the test folder
    Action action;
    const char* textHas; // a part of the printed text
    const char* folder; // below the test folder, "-" for no folder
    const char* showFile;
};

class ArgumentTest : public CommandLineTest, public testing::WithParamInterface<ArgumentCase> { };

// For "@/summer.dst" the argument becomes the root plus "/summer.dst"; the result must name that
// file as the show file, the root as its folder, and the file again as path.
TEST_P(ArgumentTest, TellsWhatToDo)
{
    const ArgumentCase& test = GetParam();
    std::vector<std::string> arguments;
    for (std::string argument : test.arguments) {
        // Replaces the mark just at the start of an argument, so options and absolute paths such
        // as /dev/null pass through unchanged.
        if (argument.starts_with("@")) {
            argument.replace(0, 1, folder_.path().string());
        }
        arguments.push_back(argument);
    }
    const CommandLine result = parse(arguments);
    EXPECT_EQ(result.action, test.action);
    EXPECT_NE(result.text.find(test.textHas), std::string::npos) << result.text;
    const std::string root = folder_.path().string();
    // The "-" marker is needed because the expected folder is appended to the root: without it, a
    // case could not tell "no folder" from the test folder itself.
    const std::string folder = std::string(test.folder) == "-" ? "" : root + test.folder;
    const std::string showFile = *test.showFile ? root + test.showFile : "";
    EXPECT_EQ(result.place.folder, folder);
    EXPECT_EQ(result.place.showFile, showFile);
    // The path is the show file when there is one and otherwise the folder, so a refused command
    // line has neither.
    EXPECT_EQ(result.path, showFile.empty() ? folder : showFile);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation. Some cases pin precedence: help wins over a show file given with it, and the value
// after -platform is not mistaken for a path.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentTest,
    testing::Values(ArgumentCase { "None", {}, Action::Run, "", "-", "" },
        ArgumentCase { "Folder", { "@/pictures" }, Action::Run, "", "/pictures", "" },
        ArgumentCase {
            "FolderSpelledLoosely", { "@/pictures/../pictures/." }, Action::Run, "", "/pictures", "" },
        ArgumentCase { "ShowFile", { "@/summer.dst" }, Action::Run, "", "", "/summer.dst" },
        ArgumentCase { "AfterDoubleDash", { "--", "@/summer.dst" }, Action::Run, "", "", "/summer.dst" },
        ArgumentCase {
            "Missing", { "@/winter.dst" }, Action::Fail, "/winter.dst: no such file or folder", "-", "" },
        ArgumentCase {
            "Fifo", { "@/pipe" }, Action::Fail, "/pipe: neither a folder nor a regular file", "-", "" },
        ArgumentCase { "Device", { "/dev/null" }, Action::Fail,
            "/dev/null: neither a folder nor a regular file", "-", "" },
        ArgumentCase {
            "TwoPaths", { "@/summer.dst", "@/pictures" }, Action::Fail, "one show file or folder", "-", "" },
        ArgumentCase { "UnknownOption", { "--loop" }, Action::Fail, "Unknown option 'loop'", "-", "" },
        ArgumentCase { "Help", { "--help" }, Action::PrintHelp,
            "Usage: lumaro [options] [SHOW-FILE | FOLDER]", "-", "" },
        ArgumentCase { "ShortHelp", { "-h", "@/summer.dst" }, Action::PrintHelp, "--version", "-", "" },
        ArgumentCase { "Version", { "--version" }, Action::PrintVersion, "Lumaro 1.03\n", "-", "" },
        ArgumentCase { "HelpGivesTheKeys", { "--help" }, Action::PrintHelp, "Backspace, Ctrl+H", "-", "" },
        ArgumentCase { "HelpPointsToTheManual", { "--help" }, Action::PrintHelp, "'man lumaro'", "-", "" },
        ArgumentCase {
            "QtOptionsSetAside", { "-platform", "xcb", "@/summer.dst" }, Action::Run, "", "", "/summer.dst" },
        ArgumentCase { "QtOptionWithoutValue", { "@/summer.dst", "-display" }, Action::Fail,
            "-display needs a value", "-", "" }),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, QtOptionsAreKeptForQtInOrder)
{
    // Since -reverse takes no value, the path after it must still be read as the show file,
    // whereas "offscreen" belongs to --platform. Both dash spellings are kept as typed.
    const CommandLine result = parse({ "-reverse", show_, "--platform", "offscreen" });
    EXPECT_EQ(result.action, Action::Run);
    EXPECT_EQ(result.qtArguments, (std::vector<std::string> { "-reverse", "--platform", "offscreen" }));
    EXPECT_EQ(result.place.showFile, show_);
}

TEST_F(CommandLineTest, ARelativePathIsMadeAbsolute)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    const CommandLine result = parse({ "summer.dst" });
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked. The paths must already be absolute by then.
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.action, Action::Run);
    EXPECT_EQ(result.place.showFile, show_);
    EXPECT_EQ(result.place.folder, folder_.path().string());
}

TEST(CommandLineVersionTest, NamesTheReleaseAsTheAboutBoxDoes)
{
    const CommandLine result = parse({ "--version" });
    const auto& controls = res::kAboutDialog.controls;
    // Some control's whole text must equal the version line less its line end, so changing the
    // release in one place and not the other fails here.
    const bool named
        = std::any_of(controls.begin(), controls.end(), [&](const platform::ControlTemplate& control) {
              return result.text == std::string(control.text) + "\n";
          });
    EXPECT_TRUE(named) << result.text;
}

// A name is bytes: one that is no valid UTF-8 comes back exactly, as a
// folder and as a show file, and so does an option's refused value.
TEST_F(CommandLineTest, PathsAreTakenAsBytes)
{
    // The space also ends the hex escape: directly after \xfe, the "d" of "dir" would be read as
    // another hex digit.
    const std::string folder = (folder_.path() / "\xff\xfe dir").string();
    std::filesystem::create_directory(folder);
    const std::string show = folder_.write("\xff\xfe.lst", "a.jpg\n");
    CommandLine result = parse({ folder });
    EXPECT_EQ(result.action, Action::Run) << result.text;
    EXPECT_EQ(result.place.folder, folder);
    result = parse({ show });
    EXPECT_EQ(result.action, Action::Run) << result.text;
    EXPECT_EQ(result.place.showFile, show);
    EXPECT_EQ(result.path, show);
    result = parse({ "--\xff" });
    EXPECT_EQ(result.action, Action::Fail);
    // The message must quote the raw byte, not a replacement character from a text conversion.
    EXPECT_NE(result.text.find("'\xff'"), std::string::npos) << result.text;
}

TEST(CommandLineOptionsTest, PresentationOptionsComeFromTheTable)
{
    struct Case {
        std::vector<std::string> arguments;
        OptionTexts options;
    };
    // The expected options stand in the table's order, not in that of the command line: --reread
    // --shuffle gives shuffle first. A switch given without a value yields the text "1", and
    // "--name=value" means the same as two separate arguments.
    for (const Case& c : {
             Case { {}, {} },
             Case { { "--shuffle" }, { { "shuffle", "1" } } },
             Case { { "--reread", "--shuffle" }, { { "shuffle", "1" }, { "reread", "1" } } },
             Case { { "--fade", "500", "--caption", "name,position", "--caption-size", "5%" },
                 { { "fade", "500" }, { "caption", "name,position" }, { "caption-size", "5%" } } },
             Case { { "--caption=date", "--fade=0" }, { { "fade", "0" }, { "caption", "date" } } },
             Case { { "--smooth", "--colour-management", "0" },
                 { { "colour-management", "0" }, { "smooth", "1" } } },
         }) {
        const CommandLine result = parse(c.arguments);
        EXPECT_EQ(result.action, Action::Run) << result.text;
        // Stops the test on a mismatch, as the loop below indexes both lists by the expected
        // length.
        ASSERT_EQ(result.options.size(), c.options.size());
        for (std::size_t index = 0; index < c.options.size(); ++index) {
            EXPECT_EQ(result.options[index].name, c.options[index].name);
            EXPECT_EQ(result.options[index].text, c.options[index].text);
        }
    }
    // Covers text that is no number, a number just past the limit and unknown words. Each message
    // must name the option at fault.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>> { { "--fade", "soon" },
             { "--fade", "10001" }, { "--caption", "title" }, { "--caption-size", "huge" } }) {
        const CommandLine result = parse(bad);
        EXPECT_EQ(result.action, Action::Fail) << bad[0] << " " << bad[1];
        EXPECT_NE(result.text.find(bad[0]), std::string::npos) << result.text;
    }
    const CommandLine help = parse({ "--help" });
    // Goes through the option table itself, so a row added there without a help entry fails.
    for (const ShowOptionRow& row : showOptionRows())
        EXPECT_NE(help.text.find("--" + std::string(row.name)), std::string::npos) << row.name;
}

TEST(CommandLineDelayTest, SecondsWithFractions)
{
    struct Case {
        const char* text;
        std::optional<int> ms;
    };
    // The range is 0 to 999 seconds, both ends included, and digits beyond the third decimal are
    // dropped: 1.0005 gives 1000 ms, while 999.001 would be 999001 ms and is refused. Signs,
    // exponents and decimal commas are refused, and the long row of digits must be turned down,
    // not overflow.
    for (const Case& c : {
             Case { "5", 5000 },
             Case { "0", 0 },
             Case { "0.5", 500 },
             Case { ".25", 250 },
             Case { "1.", 1000 },
             Case { "1.0005", 1000 },
             Case { "999", 999000 },
             Case { "999.001", std::nullopt },
             Case { "1000", std::nullopt },
             Case { "-1", std::nullopt },
             Case { "1e3", std::nullopt },
             Case { "", std::nullopt },
             Case { ".", std::nullopt },
             Case { "0,5", std::nullopt },
             Case { "99999999999999999999", std::nullopt },
         })
        EXPECT_EQ(commandLineDelayMs(c.text), c.ms) << c.text;
}

// What --play makes of its arguments: a show file or a folder holding a show
// keeps its meaning; pictures, other folders, "-" and several paths are the
// sources of a show made for the run. Pictures are the files named *.pic here.
TEST_F(CommandLineTest, PlayTellsShowsFromSources)
{
    folder_.write("photo.pic", "");
    folder_.write("pictures/a.pic", "");
    // Makes the root a folder that holds a show, in contrast to the pictures folder, which holds
    // just a picture and so becomes a source.
    folder_.write("lumrest.dst", "[ImageFiles]\n");
    const std::string root = folder_.path().string();
    // Goes by the name alone, which is why the picture files can be empty.
    const PictureTest isPicture = [](const std::string& path) { return path.ends_with(".pic"); };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string showFile; // "" for none
        std::vector<std::string> sources;
    };
    // In the last case "x" does not exist and the root holds a show, yet all three come back as
    // sources exactly as given: with several paths none is taken as the show to play.
    for (const Case& c : {
             Case { "Nothing", { "--play" }, "", {} },
             Case { "ShowFile", { "-p", root + "/summer.dst" }, root + "/summer.dst", {} },
             Case { "ShowFolder", { "--play", root }, "", {} },
             Case { "PictureFolder", { "--play", root + "/pictures" }, "", { root + "/pictures" } },
             Case { "Picture", { "--play", root + "/photo.pic" }, "", { root + "/photo.pic" } },
             Case { "StandardInput", { "--play", "-" }, "", { "-" } },
             Case { "Several", { "--play", "-", "x", root }, "", { "-", "x", root } },
         }) {
        SCOPED_TRACE(c.name);
        const CommandLine result = parse(c.arguments, isPicture);
        ASSERT_EQ(result.action, Action::Run) << result.text;
        EXPECT_TRUE(result.play.play);
        EXPECT_EQ(result.place.showFile, c.showFile);
        EXPECT_EQ(result.play.sources, c.sources);
    }
    // The table above checks that a show folder leaves no sources; this shows that it arrives as
    // the place instead, and that the switches can be combined.
    const CommandLine folder = parse({ "--play", "--exit", "--recursive", "--null", root }, isPicture);
    EXPECT_EQ(folder.place.folder, root);
    EXPECT_TRUE(folder.play.exitAfter && folder.play.recursive && folder.play.nulSeparated);
}

TEST(CommandLineOptionsTest, DelayStepsAndTheirErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        const char* textHas;
    };
    // The step options go to a copy that is already running, so each must stand alone: a second
    // step, --play or a path beside it is refused. The paths /tmp and / both exist, so the last
    // case fails for their number and not for a missing folder.
    for (const Case& c : {
             Case { { "--delay", "0.5" }, Action::Run, "" },
             Case {
                 { "--delay", "half" }, Action::Fail, "--delay: not a delay in seconds from 0 to 999: half" },
             Case { { "--next" }, Action::SendStep, "" },
             Case { { "--stop" }, Action::SendStep, "" },
             Case { { "--next", "--stop" }, Action::Fail, "give one of --next" },
             Case { { "--pause", "--play" }, Action::Fail, "--pause goes to the running copy alone" },
             Case { { "--previous", "/tmp" }, Action::Fail, "--previous goes to the running copy alone" },
             Case { { "--exit" }, Action::Fail, "--exit goes with --play" },
             Case { { "/tmp", "/" }, Action::Fail, "one show file or folder at most" },
         }) {
        const CommandLine result = parse(c.arguments);
        EXPECT_EQ(result.action, c.action) << c.arguments.front() << ": " << result.text;
        EXPECT_NE(result.text.find(c.textHas), std::string::npos) << result.text;
    }
    EXPECT_EQ(parse({ "--delay", "0.5" }).delayMs, 500);
    // Without the option the delay is -1, which no valid delay can be, so an explicit delay of 0
    // stays distinguishable.
    EXPECT_EQ(parse({}).delayMs, -1);
    EXPECT_EQ(parse({ "--previous" }).remoteStep, "previous");
}

} // namespace
