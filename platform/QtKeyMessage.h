#pragma once

#include "platform/Message.h"

class QKeyEvent;

namespace platform {

// A Qt key event as the queue's key message: a press or release (a system
// key with Alt held), its virtual-key code, and for a press the character
// its translation produces.
Message keyMessageOf(const QKeyEvent& key);

} // namespace platform
