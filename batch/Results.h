#pragma once
// What became of each case.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/Compare.h"

namespace batch {

enum class Outcome {
    Passed,
    // failures
    Differs,
    WrongCode,
    NoExpected,
    NoOutput,
    BadExpected,
    // errors
    EngineError,
    Crashed,
    TimedOut,
};

bool IsError(Outcome o);

enum class Accepted { No, Created, Changed };

struct CaseResult {
    bool finished = false;
    Outcome outcome = Outcome::Passed;
    bool called = false;  // the engine returned: code and time are known
    long resultCode = 0;
    std::uint64_t elapsedMilliseconds = 0;
    std::wstring message;
    std::vector<Difference> differences;
    Accepted accepted = Accepted::No;
};

}  // namespace batch
