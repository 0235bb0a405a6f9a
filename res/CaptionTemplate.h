#pragma once

#include "platform/DialogTemplate.h"

// IDD_NAME: the caption bar, a strip of 419 x 9 dialog units with no controls
// and the template font at 8 points. The data lives for the whole program.
namespace res {

extern const platform::DialogTemplate kCaptionTemplate;

} // namespace res
