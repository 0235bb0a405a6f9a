/*
 * Steps the cursor's display count until its sign gives the wanted state.
 */
#include "platform/Cursor.h"

namespace platform {

void showCursorUntilVisible(CursorControl& cursor)
{
    while (cursor.showCursor(true) < 0) { }
}

void hideCursorUntilHidden(CursorControl& cursor)
{
    while (cursor.showCursor(false) >= 0) { }
}

} // namespace platform
