#include "decoder/Sandbox.h"

#include <QLibraryInfo>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/landlock.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's value; older headers (Debian 12's) stop at the second ABI.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace decoder {

namespace {

constexpr long kPageBytes = 4096;
constexpr scmp_datum_t kLow32 = 0xFFFFFFFFu;

// Memory the process holds already (its libraries, the sanitizers' shadow
// where they are built in): the limit is counted on top of it.
std::uint64_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return pages * std::uint64_t(pageBytes > 0 ? pageBytes : kPageBytes);
}

// glibc gives each thread that allocates an arena of its own, reserving
// 64 MiB of address space apiece; Qt's pool alone runs a thread per core
// for a large picture's conversion, so under the limit the arenas, not the
// pictures, would use it up after a few such pictures.
constexpr int kMallocArenas = 4;

void limitAddressSpace(std::uint64_t extraBytes)
{
    if (extraBytes == 0)
        return;
    mallopt(M_ARENA_MAX, kMallocArenas);
    const rlim_t ceiling = addressSpaceInUse() + extraBytes;
    const rlimit limit { ceiling, ceiling };
    setrlimit(RLIMIT_AS, &limit);
    const rlimit none { 0, 0 };
    setrlimit(RLIMIT_CORE, &none); // a hostile file's decode leaves no core behind
}

// The folders a decode may read: fonts and their configuration (SVG text),
// Qt's plug-ins and the libraries they load, the process's own /proc entry
// (sanitizer reports read their maps) and the random device.
std::vector<std::string> readableFolders()
{
    std::vector<std::string> folders { "/usr/share/fonts", "/usr/local/share/fonts", "/etc/fonts",
        "/var/cache/fontconfig", "/usr/lib", "/lib", "/usr/share/zoneinfo", "/proc/self", "/dev/urandom",
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() };
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        const std::string base = home;
        for (const char* below : { "/.fonts", "/.local/share/fonts", "/.cache/fontconfig" })
            folders.push_back(base + below);
    }
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value == '/')
            folders.push_back(std::string(value) + (variable[4] == 'D' ? "/fonts" : "/fontconfig"));
    }
    return folders;
}

std::uint64_t handledFileAccess(int abi)
{
    std::uint64_t access = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
        | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR
        | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR
        | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO
        | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        access |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        access |= LANDLOCK_ACCESS_FS_TRUNCATE;
    return access;
}

void allowReading(int ruleset, const std::string& path)
{
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    struct stat status { };
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    // A file takes only the rights a file has.
    landlock_path_beneath_attr rule {};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_EXECUTE;
    if (S_ISDIR(status.st_mode))
        rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
    rule.parent_fd = fd;
    syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
}

// Best effort: a kernel without Landlock leaves reading unconfined.
void confineReading()
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return;
    landlock_ruleset_attr attributes {};
    attributes.handled_access_fs = handledFileAccess(int(abi));
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
    if (ruleset < 0)
        return;
    for (const std::string& folder : readableFolders())
        allowReading(int(ruleset), folder);
    syscall(SYS_landlock_restrict_self, ruleset, 0);
    close(int(ruleset));
}

// What the decoders call once confined (every decoder over the test pictures
// and the benchmarks' 24-megapixel ones, whole and fitted, in the plain and
// the sanitizer builds), and what any process needs to run its threads,
// sleep, end and report a fault. Any other call fails with ENOSYS and does
// nothing: a call a decoder makes on a path the pictures did not take
// degrades to an error, it does not kill the helper on a good picture.
constexpr std::array kAllowedCalls {
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(readv),
    SCMP_SYS(preadv),
    SCMP_SYS(lseek),
    SCMP_SYS(write),
    SCMP_SYS(writev),
    SCMP_SYS(close),
    SCMP_SYS(fcntl),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(statx),
    SCMP_SYS(fstatfs),
    SCMP_SYS(getdents64),
    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat),
    SCMP_SYS(ftruncate),
    SCMP_SYS(memfd_create),
    SCMP_SYS(pipe2),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(set_tid_address),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sched_yield),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(sysinfo),
    SCMP_SYS(getrandom),
    SCMP_SYS(prctl),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// Calls a decoder taken over by its file would make to reach outside: they
// end the helper at once rather than fail. Every call not allowed fails
// anyway; these are the ones worth a kill.
constexpr std::array kForbiddenCalls {
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(open),
    SCMP_SYS(creat),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(rmdir),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(symlink),
    SCMP_SYS(symlinkat),
    SCMP_SYS(chmod),
    SCMP_SYS(fchmodat),
    SCMP_SYS(chown),
    SCMP_SYS(lchown),
    SCMP_SYS(fchownat),
    SCMP_SYS(truncate),
    SCMP_SYS(mknod),
    SCMP_SYS(mknodat),
    SCMP_SYS(utime),
    SCMP_SYS(utimes),
    SCMP_SYS(utimensat),
    SCMP_SYS(futimesat),
    SCMP_SYS(setxattr),
    SCMP_SYS(lsetxattr),
    SCMP_SYS(removexattr),
    SCMP_SYS(lremovexattr),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(chroot),
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(kexec_load),
    SCMP_SYS(init_module),
    SCMP_SYS(finit_module),
    SCMP_SYS(delete_module),
    SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(name_to_handle_at),
    SCMP_SYS(open_by_handle_at),
    SCMP_SYS(acct),
    SCMP_SYS(swapon),
    SCMP_SYS(swapoff),
    SCMP_SYS(reboot),
    SCMP_SYS(quotactl),
    SCMP_SYS(syslog),
    SCMP_SYS(setuid),
    SCMP_SYS(setgid),
    SCMP_SYS(setreuid),
    SCMP_SYS(setregid),
    SCMP_SYS(setresuid),
    SCMP_SYS(setresgid),
    SCMP_SYS(setgroups),
    SCMP_SYS(personality),
    SCMP_SYS(fanotify_init),
    SCMP_SYS(inotify_init),
    SCMP_SYS(inotify_init1),
    SCMP_SYS(pidfd_open),
    SCMP_SYS(pidfd_getfd),
};

bool addRule(scmp_filter_ctx filter, std::uint32_t action, int call)
{
    return seccomp_rule_add(filter, action, call, 0) == 0;
}

template <typename... Conditions>
bool addRule(scmp_filter_ctx filter, std::uint32_t action, int call, Conditions... conditions)
{
    return seccomp_rule_add(filter, action, call, sizeof...(conditions), conditions...) == 0;
}

// Calls allowed only with some arguments, the others ending the helper.
// openat2 and clone3 pass their arguments in memory a filter cannot read:
// they fail as every call not allowed does, so that the C library falls back
// to the calls checked here.
bool addArgumentRules(scmp_filter_ctx filter)
{
    const auto self = static_cast<scmp_datum_t>(getpid());
    constexpr scmp_datum_t kWriting = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    bool added = addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0));
    // Opening: read-only, creating and truncating nothing.
    for (const scmp_datum_t flag : { scmp_datum_t(O_WRONLY), scmp_datum_t(O_RDWR) })
        added &= addRule(
            filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ACCMODE, flag));
    for (const scmp_datum_t flag : { scmp_datum_t(O_CREAT), scmp_datum_t(O_TRUNC), scmp_datum_t(O_APPEND) })
        added &= addRule(
            filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
    // Threads, not processes.
    added &= addRule(
        filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    added &= addRule(
        filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    // Signals for this process only (a fault's abort). The comparison is of
    // all 64 bits, so no bits above the kernel's 32 can hide another pid.
    for (const int call : { SCMP_SYS(kill), SCMP_SYS(tgkill) }) {
        added &= addRule(filter, SCMP_ACT_ALLOW, call, SCMP_A0(SCMP_CMP_EQ, self, 0));
        added &= addRule(filter, SCMP_ACT_KILL_PROCESS, call, SCMP_A0(SCMP_CMP_NE, self, 0));
    }
    // Its own limits only (the C library's getrlimit).
    added &= addRule(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), SCMP_A0(SCMP_CMP_EQ, 0, 0));
    // Typing into the terminal of its standard error (the request is read
    // as 32 bits); no other ioctl is allowed.
    for (const scmp_datum_t request : { scmp_datum_t(TIOCSTI), scmp_datum_t(TIOCLINUX) })
        added &= addRule(
            filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(ioctl), SCMP_A1(SCMP_CMP_MASKED_EQ, kLow32, request));
    return added;
}

bool filterSystemCalls()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(ENOSYS));
    if (filter == nullptr)
        return false;
    bool ready = true;
    for (const int call : kAllowedCalls)
        ready &= addRule(filter, SCMP_ACT_ALLOW, call);
    for (const int call : kForbiddenCalls)
        ready &= addRule(filter, SCMP_ACT_KILL_PROCESS, call);
    ready = ready && addArgumentRules(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ready;
}

} // namespace

bool enterSandbox(const Confinement& confinement)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    limitAddressSpace(confinement.addressSpaceBytes);
    confineReading();
    return filterSystemCalls();
}

} // namespace decoder
