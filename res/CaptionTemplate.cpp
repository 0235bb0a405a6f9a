/*
 * Defines the caption strip as a template with an empty title and an empty control list, so only
 * size and font matter.
 */
#include "res/CaptionTemplate.h"

namespace res {

namespace {
constexpr int kCaptionWidth = 419; // dialog units
constexpr int kCaptionHeight = 9;
constexpr int kCaptionFontPoints = 8;
} // namespace

const platform::DialogTemplate kCaptionTemplate {
    "IDD_NAME",
    "",
    kCaptionWidth,
    kCaptionHeight,
    kCaptionFontPoints,
    {},
};

} // namespace res
