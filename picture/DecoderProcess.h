#pragma once

#include <string>

#include <sys/types.h>

// One lumaro-decoder helper process: started on demand and kept for the next
// picture. It gets the near end of a SOCK_SEQPACKET socket pair as its
// descriptor 3, /dev/null as its standard input and output, and this
// process's standard error and environment. The process owns the helper: it
// kills and reaps it when told to, when it is replaced and when this object
// goes; the helper also dies with its parent.
class DecoderProcess {
public:
    // How a helper that was not killed by us ended.
    enum class End {
        Crashed, // a signal, an exit, a broken reply
        OutOfMemory, // killed by the kernel (SIGKILL not ours): what its memory killer sends
    };

    // executable: the helper's absolute path.
    explicit DecoderProcess(std::string executable);
    ~DecoderProcess();
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    // Starts the helper unless it is running. False when it cannot start.
    bool ensureRunning();
    bool running() const { return pid_ > 0; }
    // Our end of the socket pair; -1 while no helper runs.
    int socket() const { return socket_; }
    pid_t pid() const { return pid_; }

    // Kills the helper at once and reaps it; the next ensureRunning starts a
    // fresh one.
    void kill();
    // Reaps a helper whose socket has gone quiet for good and says how it
    // ended.
    End reap();
    // The wait status reap() last collected (for tests: which signal ended
    // the helper); -1 when it had to end the helper itself.
    int lastEndStatus() const { return lastEndStatus_; }

private:
    void closeSocket();

    std::string executable_;
    pid_t pid_ = -1;
    int socket_ = -1;
    int lastEndStatus_ = -1;
};

// The helper installed with the running program: beside its executable (a
// build tree) or in the libexec folder it is installed to (lumaro/ below
// CMake's LIBEXECDIR, ../libexec/lumaro by default); empty when neither holds
// one. Never looked up through PATH.
std::string decoderBesideProgram();
