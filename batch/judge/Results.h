#pragma once
// What became of each case.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/judge/Compare.h"

namespace batch {

enum class Outcome {
    Passed,
    // failures: the engine answered, and the answer is not the expected one
    Differs,
    WrongCode,
    NoExpected,
    NoOutput,
    BadExpected,
    OutputNotXml,
    Unstable,  // --repeat: the engine's answer changed between calls
    // errors: the case could not be taken to its end
    InputUnreadable,
    EngineError,
    OutputNotSaved,
    Crashed,
    TimedOut,
    NotRun,  // stays last: batch/judge/Outcomes.h has a row for every value up to it
};

enum class Accepted { No, Created, Changed };

// What --accept did to a case's code file.
enum class CodeFileChange { None, Written, Removed };

struct CaseResult {
    bool finished = false;
    Outcome outcome = Outcome::Passed;
    bool called = false;  // the engine returned: the code is known
    bool output = false;  // the engine returned an output, saved as the case's output
    long resultCode = 0;
    // The engine call's time; for a crash or a time-out, until then.
    std::uint64_t elapsedMilliseconds = 0;
    std::wstring message;
    std::vector<Difference> differences;  // the first ten
    std::size_t differenceTotal = 0;      // how many there are; where less than those listed, as many
    // The case differs (Differs) from its expected output in numbers only:
    // every difference is between two decimal numbers (Comparison::numericOnly).
    bool numericOnly = false;
    Accepted accepted = Accepted::No;
    CodeFileChange codeFile = CodeFileChange::None;
    std::wstring rawOutput;  // where an answer that is not XML was kept
    // The expected file and the output were compared: the rules in force were applied.
    bool compared = false;
    std::vector<PathStat> paths;        // every difference's path, with how far numbers were off
    std::vector<size_t> rulesMatched;   // the ids of the rules that matched a node
    std::vector<PlaceholderSite> kept;  // --accept: the expected file's placeholders to keep
    // Each counted call's time in microseconds (--repeat N: N of them); the
    // case's time is their median.
    std::vector<std::uint64_t> microseconds;
};

}  // namespace batch
