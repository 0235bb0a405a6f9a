#pragma once

// What a decode that runs in another process asks of the one waiting for it:
// the show keeps its pump going meanwhile and says when to give up.
class DecodeWatch {
public:
    enum class Verdict {
        KeepWaiting,
        Stop, // a stop request outran a long decode: the show ends, the picture is dropped
        OverTime, // the decode passed its time budget: the picture is unsupported
    };

    virtual ~DecodeWatch() = default;
    // A decode begins now.
    virtual void decodeStarted() = 0;
    // Waits until fd (borrowed) has something to read, input arrives or a
    // moment of judgement comes, and says whether to wait on.
    virtual Verdict waitFor(int fd) = 0;
};
