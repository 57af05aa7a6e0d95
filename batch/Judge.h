#pragma once
// Turns the engine's reply for a case into its result: checks the result code,
// compares the output with the expected one and, when accepting, writes the
// output as the expected file.
#include <optional>

#include "batch/Cases.h"
#include "batch/Results.h"
#include "batch/WorkerProcess.h"

namespace batch {

struct JudgeOptions {
    std::optional<long> expectedCode;  // for cases that name none
    CompareOptions compare;
    bool accept = false;
    double timeoutSeconds = 0;
};

// Needs COM on the calling thread (the documents are MSXML's).
CaseResult Judge(const Case& c, const EngineReply& reply, const JudgeOptions& options);

}  // namespace batch
