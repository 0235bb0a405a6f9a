#pragma once

#include <string>
#include <string_view>

namespace platform {

// The per-user profile store: integers and strings by section and key below
// the root "Tessaline". Failures of the store are silent: a value that cannot
// be read is its default, a write that fails is lost.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;
    virtual int readInt(std::string_view section, std::string_view key, int defaultValue) = 0;
    virtual std::string readString(
        std::string_view section, std::string_view key, std::string_view defaultValue)
        = 0;
    virtual void writeInt(std::string_view section, std::string_view key, int value) = 0;
    virtual void writeString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

} // namespace platform
