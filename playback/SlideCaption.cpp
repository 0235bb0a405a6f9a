/*
 * Builds a slide's caption from the parts its flags select, in the fixed order path, name,
 * position, date. dateTakenText supplies a date in the form that captionText joins in.
 */
#include "playback/SlideCaption.h"

#include <cstdio>

#include "imglib/ExifDate.h"
#include "show/SlideShowFormat.h"

namespace {

constexpr std::string_view kSeparator = " - ";

std::string_view fileName(std::string_view path)
{
    const std::size_t separator = path.find_last_of(showformat::kFolderSeparators);
    // A path that ends in a separator gives an empty name, which append then leaves out.
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string positionText(const SlideFacts& facts)
{
    return std::to_string(facts.position) + " of " + std::to_string(facts.count);
}

void append(std::string& caption, std::string_view part)
{
    // An empty part, such as a missing date, must not leave a stray separator behind.
    if (part.empty())
        return;
    if (!caption.empty())
        caption += kSeparator;
    caption += part;
}

} // namespace

std::string captionText(CaptionParts parts, const SlideFacts& facts)
{
    std::string caption;
    if (parts & kCaptionPath)
        append(caption, facts.path);
    if (parts & kCaptionName)
        append(caption, fileName(facts.path));
    if (parts & kCaptionPosition)
        append(caption, positionText(facts));
    if (parts & kCaptionDate)
        append(caption, facts.dateTaken);
    return caption;
}

std::string dateTakenText(const char* path)
{
    const std::optional<imglib::TakenDate> date = imglib::fileDateTaken(path);
    if (!date)
        return {};
    // A date with a four-digit year takes 11 bytes with its terminator; snprintf cuts off anything
    // beyond the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
    return text;
}
