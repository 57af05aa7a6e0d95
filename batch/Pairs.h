#pragma once
// Two engines over the same cases (--against): engine A (the --dll or the
// registered one) and engine B. Each case's two answers are compared with
// each other; the expected files only say whether A matched them.
#include <optional>
#include <string>
#include <vector>

#include "batch/Compare.h"
#include "batch/Results.h"

namespace batch {

enum class PairOutcome {
    Same,
    Differ,       // both answered with the same code, the outputs differ
    CodeDiffers,  // both answered, with other result codes
    OnlyAFailed,
    OnlyBFailed,
    BothFailed,
    NotRun,  // the run was interrupted before both engines had the case
};

struct PairResult {
    PairOutcome outcome = PairOutcome::NotRun;
    // Each engine's own result, judged against the expected file where the
    // case has one (NoExpected where it has none).
    CaseResult a, b;
    std::vector<Difference> differences;  // A's output (expected) against B's (actual), the first ten
    std::wstring message;                 // why the two could not be compared (an output unreadable)
};

// An engine failed a case when it gave no XML answer to compare: the call
// failed, crashed or timed out, or its output is missing or not XML.
bool EngineFailed(const CaseResult& r);

// What A's answer said of the expected file: empty when the case has none.
std::optional<bool> AMatchedExpected(const PairResult& p);

}  // namespace batch
