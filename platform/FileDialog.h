#pragma once

#include <optional>
#include <string>

namespace platform {

// The file-open dialog of the Browse button: filters "Slide Show Files
// (*.dst *.lst)" (selected) and "All Files (*)", no existence check.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The full path the user confirmed, or nothing when cancelled.
    virtual std::optional<std::string> getOpenFileName() = 0;
};

} // namespace platform
