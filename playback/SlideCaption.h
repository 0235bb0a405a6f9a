#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/SlideLook.h"

// What a caption can tell of one slide.
struct SlideFacts {
    std::string_view path; // the path the picture opened by
    int position = 0; // its place among the show file's picture lines, from 1
    int count = 0; // the show file's picture lines
    std::string dateTaken; // "YYYY-MM-DD"; empty when the picture records none
};

// The caption of a slide: the parts asked for, in the order of CaptionPart,
// separated by " - ", a part the slide has nothing for (no date) left out.
// The path alone is the path exactly as given.
std::string captionText(CaptionParts parts, const SlideFacts& facts);

// The date the picture at path was taken, as captionText shows it; empty
// when it records none (only JPEG's EXIF is read).
std::string dateTakenText(const char* path);
