// lumaro-decoder with test hooks: a picture file that begins
// "LUMARO-HOOK <word> [argument]" makes the helper misbehave as a decoder
// taken over by a hostile file would; any other file is decoded as usual.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "decoder/DecoderService.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
{
    return "allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace {

constexpr std::size_t kHeadBytes = 256;
constexpr std::uint64_t kUnlimitedProbe = std::uint64_t(1) << 46;

// What a hook that was not stopped reports: the test tells it from the codes
// a stopped hook leads to.
constexpr int kHookSurvived = kImgLibUnsupported;

int allocateBeyondLimit()
{
    rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    const std::uint64_t bytes = limit.rlim_cur == RLIM_INFINITY ? kUnlimitedProbe : limit.rlim_cur;
    void* memory
        = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return errno == ENOMEM ? kImgLibOutOfMemory : kHookSurvived;
    munmap(memory, bytes);
    return kHookSurvived;
}

int runHook(const std::string& word, const std::string& argument)
{
    if (word == "sleep") {
        sleep(static_cast<unsigned>(std::atoi(argument.c_str())));
        return kHookSurvived;
    }
    if (word == "crash")
        std::abort();
    if (word == "write")
        return openat(AT_FDCWD, argument.c_str(), O_WRONLY | O_CREAT, 0600) >= 0 ? kHookSurvived
                                                                                 : kImgLibBadArgument;
    if (word == "read")
        return open(argument.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? kHookSurvived : kImgLibBadArgument;
    if (word == "socket")
        return socket(AF_INET, SOCK_STREAM, 0) >= 0 ? kHookSurvived : kImgLibBadArgument;
    if (word == "spawn")
        return fork() >= 0 ? kHookSurvived : kImgLibBadArgument;
    if (word == "exec") {
        execl("/bin/true", "true", nullptr);
        return kImgLibBadArgument;
    }
    if (word == "allocate")
        return allocateBeyondLimit();
    // A channel to any process of the user, and a signal past the checked
    // kill and tgkill: neither is among the calls a decoder may make.
    if (word == "ipc")
        return shmget(IPC_PRIVATE, kHeadBytes, IPC_CREAT | 0600) >= 0 ? kHookSurvived : kImgLibBadArgument;
    if (word == "tkill")
        return syscall(SYS_tkill, std::atoi(argument.c_str()), SIGCONT) == 0 ? kHookSurvived
                                                                             : kImgLibBadArgument;
    return kHookSurvived;
}

PackedDib* decodeWithHooks(const decoder::DecodeJob& job, int& code)
{
    char head[kHeadBytes] = {};
    const ssize_t got = pread(job.fd, head, sizeof head - 1, 0);
    constexpr std::string_view kMark = "LUMARO-HOOK ";
    if (got < ssize_t(kMark.size()) || std::string_view(head, kMark.size()) != kMark)
        return decoder::decodeWithLibrary(job, code);
    std::istringstream words(std::string(head + kMark.size()));
    std::string word;
    std::string argument;
    words >> word >> argument;
    code = runHook(word, argument);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return decoder::runHelper(argc, argv, decodeWithHooks);
}
