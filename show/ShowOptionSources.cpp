/*
 * Collects option texts by one lookup per known option, then lays the sources over each other.
 * Later applications overwrite earlier ones, so the weakest source goes first.
 */
#include "show/ShowOptionSources.h"

#include "platform/IniReader.h"
#include "show/ProfileKeys.h"
#include "show/SlideShowFormat.h"

namespace {

// Texts of every row that lookUp finds a non-empty value for.
template <typename LookUp> OptionTexts namedOptions(LookUp lookUp)
{
    OptionTexts texts;
    for (const ShowOptionRow& row : showOptionRows()) {
        std::string text = lookUp(row.name);
        if (!text.empty())
            texts.push_back({ std::string(row.name), std::move(text) });
    }
    return texts;
}

} // namespace

OptionTexts profileOptionTexts(platform::ProfileStore& profile)
{
    return namedOptions(
        [&profile](std::string_view name) { return profile.readString(profile::kSection, name, ""); });
}

OptionTexts headerOptionTexts(const std::string& path)
{
    const platform::IniReader header(showformat::headerPath(path));
    return namedOptions([&header](std::string_view name) {
        return header.readString(showformat::kSettingsSection, name, "").str();
    });
}

ShowOptions resolveShowOptions(
    const OptionTexts& profile, const OptionTexts& header, const OptionTexts& commandLine, bool restricted)
{
    ShowOptions options;
    if (!restricted)
        applyOptionTexts(profile, options);
    applyOptionTexts(header, options);
    if (!restricted) {
        applyOptionTexts(commandLine, options);
        return options;
    }
    // Here the header ranks above the command line. If the header names options A and the command
    // line A and B, only B lands in unheld and is applied; A is left to the header.
    OptionTexts unheld;
    for (const OptionText& text : commandLine) {
        if (!textOf(header, text.name))
            unheld.push_back(text);
    }
    applyOptionTexts(unheld, options);
    return options;
}
