#pragma once
// What the engine answered for a case: what judging starts from.
#include <cstdint>
#include <string>
#include <vector>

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
    // Done: each counted call's time in microseconds (with --repeat N, N of
    // them), and, when the answer changed between them, how.
    std::vector<std::uint64_t> microseconds;
    std::wstring unstable;

    // The engine returned from the call: its code is known.
    bool Returned() const { return kind == Kind::Done || kind == Kind::OutputNotXml || kind == Kind::OutputNotSaved; }
};

}  // namespace batch
