#pragma once
// The words between the runner and its workers, one message a line (Channel):
//   worker: HELLO <version> <version failure> <window failure>
//         | NOENGINE <message>
//   runner: RUN <input> <hist1> <hist2> <output> <repeats>
//   worker, for each RUN in order, one reply:
//           DONE <code> <ms> <file written or empty> <microseconds,...> <how the answer changed, or empty>
//         | INPUT <message>                   (a file of the case cannot be read; no call)
//         | ERROR <ms> <message>              (the engine call failed)
//         | NOTXML <code> <ms> <raw file> <message>
//         | NOTSAVED <code> <ms> <message>
//         | FAULT <ms> <message>              (then the worker ends)
// The runner closes the pipe to end the worker. It starts the worker as a
// copy of itself with the command line
//   --worker <identity> --pipe <pipe name> --separator <decimal separator> [--dll <engine DLL>]
#include <optional>
#include <string>
#include <vector>

#include "batch/judge/EngineReply.h"
#include "batch/run/Channel.h"

namespace batch {

struct Hello {
    std::wstring version;
    std::wstring versionFailure;
    std::wstring windowFailure;  // the worker has no window of its own to hand the engine
};

struct RunRequest {
    std::wstring input, hist1, hist2, output;
    unsigned repeats = 1;  // counted calls; above 1 the worker warms up once first
};

// What the worker's command line says.
struct WorkerArguments {
    std::wstring identity;  // "Dov"
    std::wstring pipe;
    wchar_t decimalSeparator = L'.';
    std::wstring dll;  // the engine straight from this DLL; empty: the registered one
};

std::vector<std::wstring> EncodeWorkerArguments(const WorkerArguments& arguments);
// Empty when the arguments are not a worker's.
std::optional<WorkerArguments> DecodeWorkerArguments(const std::vector<std::wstring>& args);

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
