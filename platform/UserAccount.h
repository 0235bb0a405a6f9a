#pragma once

#include <string_view>

#include "base/BoundedText.h"

namespace platform {

// The name the system keeps for the user running the program: the full name
// of the account (its comment field up to the first ','), or the login name
// when that is empty. Empty when the account cannot be found. At most 260
// characters.
PathText userAccountName();

// The rule on its own: the comment field up to its first ',', or the login
// name when that part is empty (blanks alone count as empty).
PathText accountDisplayName(std::string_view comment, std::string_view login);

} // namespace platform
