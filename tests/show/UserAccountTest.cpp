/*
 * Checks that an account's display name is its comment text up to the first comma, or the login
 * when that part is empty.
 */
#include "platform/UserAccount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserAccount, FullNameUpToTheFirstCommaElseTheLogin)
{
    struct Case {
        std::string comment;
        const char* login;
        std::string name;
    };
    // Blanks alone count as empty, and 300 characters are cut to 260.
    for (const Case& c :
        { Case { "Ann Lee,Room 4,555-1234,", "ann", "Ann Lee" }, Case { "Ann Lee", "ann", "Ann Lee" },
            Case { "", "ann", "ann" }, Case { ",Room 4", "ann", "ann" }, Case { "  ", "ann", "ann" },
            Case { "", "", "" }, Case { std::string(300, 'n'), "ann", std::string(260, 'n') } })
        EXPECT_EQ(platform::accountDisplayName(c.comment, c.login).str(), c.name) << c.comment;
}

} // namespace
