/*
 * Finds a name to show for the user running the process: the account comment up to its first
 * comma, or the login name when that part is blank.
 */
#include "platform/UserAccount.h"

#include <cerrno>
#include <cstddef>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kFirstBufferBytes = 4096;
constexpr std::size_t kMaxBufferBytes = 1 << 20; // an account record is never near this

bool onlyBlanks(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

PathText accountDisplayName(std::string_view comment, std::string_view login)
{
    const std::string_view fullName = comment.substr(0, comment.find(','));
    return onlyBlanks(fullName) ? PathText(login) : PathText(fullName);
}

PathText userAccountName()
{
    std::vector<char> buffer(kFirstBufferBytes);
    passwd entry {};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the record did not fit, so the buffer doubles from 4096 bytes up to 1048576;
    // failing there too gives the empty name.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
        && buffer.size() < kMaxBufferBytes)
        buffer.resize(buffer.size() * 2);
    // An account that does not exist can give error 0 with found left null.
    if (error != 0 || found == nullptr)
        return PathText();
    return accountDisplayName(entry.pw_gecos ? entry.pw_gecos : "", entry.pw_name ? entry.pw_name : "");
}

} // namespace platform
