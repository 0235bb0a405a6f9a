#pragma once

#include <string>
#include <string_view>

namespace platform {

// The controls of a dialog built from a template, reached by their numbers.
// Reading a control that does not exist gives an empty text or unchecked;
// writing one does nothing.
class DialogControls {
public:
    virtual ~DialogControls() = default;
    virtual std::string controlText(int id) const = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
};

} // namespace platform
