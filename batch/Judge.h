#pragma once
// Turns the engine's reply for a case into its result: checks the result code,
// compares the output with the expected one and, when accepting, writes the
// output as the expected file and the code into the case's code file.
#include <optional>

#include "batch/Cases.h"
#include "batch/Protocol.h"
#include "batch/Results.h"

namespace batch {

struct JudgeOptions {
    std::optional<long> expectedCode;  // --code: for cases that name none
    CompareOptions compare;
    bool accept = false;
    double timeoutSeconds = 0;
};

// The code a case must give, and whether --accept may change it (only a code
// that no list line and no --code states).
struct ExpectedCode {
    long value = 0;
    bool acceptable = false;
    bool stated = false;  // by the list, the code file or --code, not by default
};
ExpectedCode ExpectedCodeOf(const Case& c, const JudgeOptions& options);

// Needs COM on the calling thread (the documents are MSXML's).
CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options);

}  // namespace batch
