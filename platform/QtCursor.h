#pragma once

#include "platform/Cursor.h"

namespace platform {

// The display count on Qt: while it is negative the application shows a blank
// override cursor over all of its windows. The count starts at 0; destroying
// this object takes back an override it set.
class QtCursor : public CursorControl {
public:
    QtCursor() = default;
    ~QtCursor() override;
    QtCursor(const QtCursor&) = delete;
    QtCursor& operator=(const QtCursor&) = delete;

    int showCursor(bool show) override;
    int count() const { return count_; }

private:
    int count_ = 0;
};

} // namespace platform
