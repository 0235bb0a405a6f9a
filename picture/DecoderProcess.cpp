/*
 * Keeps one helper process and the socket to it in step: both exist, or neither does. Starting
 * makes a socket pair, hands one end to the child and keeps the other. The two ways to end the
 * helper, killing it or collecting one that has ended by itself, reset both fields, so the next
 * start begins afresh.
 */
#include "picture/DecoderProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace {

constexpr int kHelperSocketFd = 3;
// Lowest number a moved descriptor may get, clear of 0, 1 and 3, which the child's set-up
// overwrites.
constexpr int kFirstSpareFd = 10;
constexpr const char* kHelperName = "lumaro-decoder";
// With the pause below, about 200 x 1 ms = 0.2 s of waiting.
constexpr int kReapTries = 200;
constexpr useconds_t kReapPauseUs = 1000;

bool isExecutable(const std::filesystem::path& path)
{
    // Directories pass the X_OK test too, hence the second check.
    return access(path.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(path);
}

int helperEndAboveThree(int fd)
{
    // dup2 onto itself would keep close-on-exec set: move it out of the way.
    if (fd != kHelperSocketFd)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstSpareFd);
    close(fd);
    return moved;
}

pid_t spawnHelper(const std::string& executable, int helperEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 has no close-on-exec flag, so descriptor 3 survives into the helper
    // while the original closes.
    posix_spawn_file_actions_adddup2(&actions, helperEnd, kHelperSocketFd);
    std::array<char*, 2> argv { const_cast<char*>(executable.c_str()), nullptr };
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

} // namespace

DecoderProcess::DecoderProcess(std::string executable)
    : executable_(std::move(executable))
{ }

DecoderProcess::~DecoderProcess()
{
    kill();
}

bool DecoderProcess::ensureRunning()
{
    // An idle helper says nothing unasked: a socket with something to read
    // or hung up is one that has ended since its last picture.
    pollfd quiet { socket_, POLLIN, 0 };
    // Hang-up is reported though only POLLIN is asked for, and a timeout of 0 makes this a check
    // without waiting.
    if (running() && poll(&quiet, 1, 0) > 0)
        reap();
    if (running())
        return true;
    if (executable_.empty())
        return false;
    std::array<int, 2> ends {};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return false;
    const int helperEnd = helperEndAboveThree(ends[1]);
    if (helperEnd < 0) {
        close(ends[0]);
        return false;
    }
    pid_ = spawnHelper(executable_, helperEnd);
    // With this copy left open, our end would never see a hang-up when the helper dies.
    close(helperEnd);
    if (pid_ <= 0) {
        pid_ = -1;
        close(ends[0]);
        return false;
    }
    socket_ = ends[0];
    return true;
}

void DecoderProcess::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // A signal may interrupt the wait; giving up then would leave a zombie.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    }
    pid_ = -1;
    closeSocket();
}

DecoderProcess::End DecoderProcess::reap()
{
    int status = 0;
    pid_t reaped = -1;
    if (pid_ > 0) {
        // A process that is dying closes its descriptors a moment before it
        // can be reaped; one that lingers longer is ended here, its reply
        // being lost anyway.
        for (int tries = 0; tries < kReapTries && reaped <= 0; ++tries) {
            // Gives 0 while the helper still runs.
            reaped = waitpid(pid_, &status, WNOHANG);
            if (reaped == 0)
                usleep(kReapPauseUs);
        }
        if (reaped <= 0) {
            ::kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
            // This SIGKILL is ours and must not count as the kernel's; reaped also stays at 0 or
            // below, so the end is a crash.
            status = 0;
        }
    }
    lastEndStatus_ = reaped > 0 ? status : -1;
    pid_ = -1;
    closeSocket();
    // SIGSEGV or a plain exit gives Crashed; only a SIGKILL sent by someone else gives
    // OutOfMemory.
    const bool killedByKernel = reaped > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return killedByKernel ? End::OutOfMemory : End::Crashed;
}

void DecoderProcess::closeSocket()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

std::string decoderBesideProgram()
{
    std::error_code error;
    // The link names the running executable itself, whatever argv[0] or the working directory
    // says.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate :
        { folder / kHelperName, folder / LUMARO_HELPER_FOLDER / kHelperName }) {
        if (isExecutable(candidate))
            return std::filesystem::weakly_canonical(candidate, error).string();
    }
    return {};
}
