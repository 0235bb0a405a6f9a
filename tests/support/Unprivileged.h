#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The account that tests of file permissions run as: "nobody" when the suite
// runs as root (whom permission bits do not stop), else the suite's own.
struct TestAccount {
    uid_t uid;
    gid_t gid;
};

inline TestAccount unprivilegedAccount()
{
    if (::geteuid() != 0)
        return { ::geteuid(), ::getegid() };
    constexpr uid_t kNobody = 65534;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? TestAccount { nobody->pw_uid, nobody->pw_gid } : TestAccount { kNobody, kNobody };
}

// Whether the suite may hand files to other accounts (it runs as root).
inline bool canChangeOwners()
{
    return ::geteuid() == 0;
}

// Runs body as the unprivileged account. As root: in a child process that
// first gives up root's rights for good, as setpriv --reuid --regid
// --clear-groups does (supplementary groups, then group, then user); a
// failure the body records there fails the calling test. Otherwise the body
// runs here.
inline void runUnprivileged(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    const TestAccount account = unprivilegedAccount();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "cannot start the unprivileged child";
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0
            && ::setresgid(account.gid, account.gid, account.gid) == 0
            && ::setresuid(account.uid, account.uid, account.uid) == 0 && ::geteuid() != 0;
        if (dropped)
            body();
        std::fflush(nullptr);
        ::_exit(!dropped ? 2 : testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not give up root's rights";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the part run as uid " << account.uid << " failed (see above)";
}
