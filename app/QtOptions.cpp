/*
 * Sorts the command line into Qt's arguments and the program's own, then builds the writable
 * argument vector Qt expects. Each argument is stripped of its dashes and looked up in the tables
 * above the loop; whatever matches neither stays with the program, unknown options included.
 */
#include "app/QtOptions.h"

#include <array>
#include <string_view>

namespace {

struct QtOption {
    std::string_view name; // without its dash
    bool takesValue;
};

// Qt 6's standard options (QGuiApplication, QApplication and the X11
// platform's). Options of a platform other than the one in use are ignored
// by Qt.
constexpr std::array kQtOptions {
    QtOption { "platform", true },
    QtOption { "platformpluginpath", true },
    QtOption { "platformtheme", true },
    QtOption { "plugin", true },
    QtOption { "qwindowgeometry", true },
    QtOption { "qwindowicon", true },
    QtOption { "qwindowtitle", true },
    QtOption { "session", true },
    QtOption { "style", true },
    QtOption { "stylesheet", true },
    QtOption { "reverse", false },
    QtOption { "widgetcount", false },
    QtOption { "display", true },
    QtOption { "geometry", true },
    QtOption { "title", true },
    QtOption { "icon", true },
    QtOption { "name", true },
    QtOption { "visual", true },
    QtOption { "nograb", false },
    QtOption { "dograb", false },
};

// The options Qt also reads as -option=VALUE, in one argument.
constexpr std::array<std::string_view, 3> kJoinedValueOptions { "style", "stylesheet", "qmljsdebugger" };

// The option's name without its one or two dashes; empty for anything else.
std::string_view optionName(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-') {
        return {};
    }
    // "--style" and "-style" both give "style"; "--" gives an empty name, which matches no option.
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument;
}

const QtOption* qtOptionNamed(std::string_view name)
{
    for (const QtOption& option : kQtOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool isJoinedValueOption(std::string_view name)
{
    // "style=x" is cut at index 5 and matches "style"; a plain "style" has no equals sign and is
    // left to kQtOptions.
    const std::size_t equals = name.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    for (std::string_view option : kJoinedValueOptions) {
        if (name.substr(0, equals) == option) {
            return true;
        }
    }
    return false;
}

} // namespace

SplitArguments splitQtOptions(int argc, const char* const* argv)
{
    SplitArguments split;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        const std::string_view name = optionName(argument);
        // After "--" nothing is looked up, so the rest goes to own, as does the "--" itself.
        const QtOption* option = optionsEnded ? nullptr : qtOptionNamed(name);
        if (argument == "--") {
            optionsEnded = true;
        }
        const bool valueJoined = !optionsEnded && isJoinedValueOption(name);
        if (option == nullptr && !valueJoined) {
            split.own.emplace_back(argument);
        } else if (valueJoined || !option->takesValue) {
            split.qt.emplace_back(argument);
        } else if (index + 1 < argc) {
            split.qt.emplace_back(argument);
            // The value is taken unread, whatever it looks like: in "-platform --" the "--" is the
            // value and does not end the options.
            split.qt.emplace_back(argv[++index]);
        } else if (split.error.empty()) {
            split.error = "Qt's option " + std::string(argument) + " needs a value";
        }
    }
    return split;
}

QtArgumentVector::QtArgumentVector(const char* program, const std::vector<std::string>& qtOptions)
    : storage_ { program }
{
    storage_.insert(storage_.end(), qtOptions.begin(), qtOptions.end());
    // Pointers are taken only once storage_ is complete, since growing it could move the strings
    // and leave earlier pointers dangling. storage_ must not change afterwards.
    for (std::string& argument : storage_) {
        pointers_.push_back(argument.data());
    }
    // The count leaves out the closing null that argv needs: a program name and two Qt arguments
    // give 3, with four pointers.
    count_ = static_cast<int>(storage_.size());
    pointers_.push_back(nullptr);
}
