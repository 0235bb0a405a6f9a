#pragma once

#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/KeyboardLight.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/ScreenSaver.h"

namespace platform {

// The platform services the program's logic is written against. The
// references are borrowed: the implementation (Qt or scripted) outlives every
// user of this record.
struct Platform {
    EventPump& pump;
    CursorControl& cursor;
    KeyboardLight& light;
    Display& display;
    MessageBoxes& boxes;
    ProfileStore& profile;
    FileDialog& fileDialog;
    ScreenSaver& screenSaver;
};

} // namespace platform
