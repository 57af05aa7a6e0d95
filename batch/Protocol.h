#pragma once
// The words between the runner and its workers, one message a line (Channel):
//   worker: HELLO <version> <version failure> <window failure>
//         | NOENGINE <message>
//   runner: RUN <input> <hist1> <hist2> <output>
//   worker, for each RUN in order, one reply:
//           DONE <code> <ms> <file written or empty>
//         | INPUT <message>                   (a file of the case cannot be read; no call)
//         | ERROR <ms> <message>              (the engine call failed)
//         | NOTXML <code> <ms> <raw file> <message>
//         | NOTSAVED <code> <ms> <message>
//         | FAULT <ms> <message>              (then the worker ends)
// The runner closes the pipe to end the worker.
#include <cstdint>
#include <optional>
#include <string>

#include "batch/Channel.h"

namespace batch {

struct EngineReply {
    enum class Kind {
        Done,
        InputUnreadable,
        EngineError,
        OutputNotXml,
        OutputNotSaved,
        Crashed,
        TimedOut,
        Cancelled
    } kind = Kind::Done;
    long resultCode = 0;
    std::uint64_t elapsedMilliseconds = 0;
    std::wstring outputWritten;  // Done: the file written; empty: the engine gave no output
    std::wstring rawOutput;      // OutputNotXml: where the engine's text was kept (empty: nowhere)
    std::wstring message;        // why it is not Done

    // The engine returned from the call: its code is known.
    bool Returned() const { return kind == Kind::Done || kind == Kind::OutputNotXml || kind == Kind::OutputNotSaved; }
};

struct Hello {
    std::wstring version;
    std::wstring versionFailure;
    std::wstring windowFailure;  // the worker has no window of its own to hand the engine
};

struct RunRequest {
    std::wstring input, hist1, hist2, output;
};

Message EncodeHello(const Hello& hello);
std::optional<Hello> DecodeHello(const Message& message);
Message EncodeNoEngine(const std::wstring& why);
std::optional<std::wstring> DecodeNoEngine(const Message& message);

Message EncodeRun(const RunRequest& request);
std::optional<RunRequest> DecodeRun(const Message& message);

// Every kind a worker sends; Crashed goes as FAULT.
Message EncodeReply(const EngineReply& reply);
std::optional<EngineReply> DecodeReply(const Message& message);

}  // namespace batch
