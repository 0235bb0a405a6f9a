#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qtplatform_test {

inline constexpr int kStartTimeoutMs = 10000;

// An Xvfb server of the test's own on a free display, stopped with the object.
// It does not reset when its last client leaves: a client connecting while
// the server resets is refused.
class XvfbServer {
public:
    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        spawn(fds[1], fds[0]);
        close(fds[1]);
        if (pid_ > 0)
            display_ = readDisplay(fds[0]);
        close(fds[0]);
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when no server could be started.
    const std::string& display() const { return display_; }

private:
    void spawn(int writeEnd, int readEnd)
    {
        const std::string fd = std::to_string(writeEnd);
        std::vector<std::string> args { "Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-noreset", "-screen",
            "0", "64x64x24" };
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, readEnd);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    static std::string readDisplay(int fd)
    {
        std::string number;
        pollfd ready { fd, POLLIN, 0 };
        char c = 0;
        while (poll(&ready, 1, kStartTimeoutMs) > 0 && read(fd, &c, 1) == 1 && c != '\n')
            number += c;
        return number.empty() || c != '\n' ? std::string() : ":" + number;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// Runs a program to its end; false when it cannot be started or fails.
inline bool runProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qtplatform_test
