#pragma once

#include <memory>
#include <string>

#include "platform/ProfileStore.h"

class QSettings;

namespace platform {

// The profile store on QSettings. Every write is flushed to disk at once, so
// a show that never ends cleanly keeps the values it stored at its start;
// QSettings replaces the file whole, never leaving half of one.
//
// Section and key names are kept as given, blanks and letter case included;
// the characters QSettings reads as hierarchy ('/' and '\') are escaped, so
// every name round-trips. Integers are stored as decimal text; one that does
// not read back as an integer is its default.
class QtProfileStore : public ProfileStore {
public:
    // The per-user store: organisation "Tessaline", application "Lumaro",
    // the native format (on Linux an INI file in the XDG config folder).
    QtProfileStore();
    // An INI file of its own at the path (for tests).
    explicit QtProfileStore(const std::string& iniPath);
    ~QtProfileStore() override;
    QtProfileStore(const QtProfileStore&) = delete;
    QtProfileStore& operator=(const QtProfileStore&) = delete;

    int readInt(std::string_view section, std::string_view key, int defaultValue) override;
    std::string readString(
        std::string_view section, std::string_view key, std::string_view defaultValue) override;
    void writeInt(std::string_view section, std::string_view key, int value) override;
    void writeString(std::string_view section, std::string_view key, std::string_view value) override;

    // The file behind the store.
    std::string location() const;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
