#pragma once

#include <cstdint>

// The confinement of the decoder helper, entered once everything it needs
// from outside is open: after it the process can make no network connection
// or socket, start no process (threads only), open no file for writing nor
// change the file system, signal no other process, and read files only below
// the folders the decoders load fonts and plug-ins from. Its address space is
// limited to what it held when confined plus `addressSpaceBytes`.
//
// A forbidden call kills the process (SIGSYS); reading a file outside the
// allowed folders fails with EACCES where the kernel has Landlock (and is
// otherwise not prevented).
namespace decoder {

struct Confinement {
    std::uint64_t addressSpaceBytes = 0; // 0: no limit
};

// False when the system call filter cannot be installed: the helper must not
// decode then.
bool enterSandbox(const Confinement& confinement);

} // namespace decoder
