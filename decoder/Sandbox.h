#pragma once

#include <cstdint>

// The confinement of the decoder helper, entered once everything it needs
// from outside is open: after it the process may make only the system calls
// the decoders make (reading open files and its own memory, threads, its
// reply socket, opening files read-only), so it can make no network
// connection or socket, start no process, open no file for writing nor
// change the file system, signal or share memory with no other process, and
// read files only below the folders the decoders load fonts and plug-ins
// from. Its address space is limited to what it held when confined plus
// `addressSpaceBytes`.
//
// A call that reaches outside (a socket, a process, opening for writing,
// changing the file system, signalling another process, ptrace and the like)
// kills the process (SIGSYS); any other call not allowed fails with ENOSYS;
// reading a file outside the allowed folders fails with EACCES where the
// kernel has Landlock (and is otherwise not prevented).
namespace decoder {

struct Confinement {
    std::uint64_t addressSpaceBytes = 0; // 0: no limit
};

// False when the system call filter cannot be installed: the helper must not
// decode then.
bool enterSandbox(const Confinement& confinement);

} // namespace decoder
