#pragma once
// Two engines over the same cases (--against): engine A (the --dll or the
// registered one) and engine B. Each case's two answers are compared with
// each other; the expected files only say whether A matched them.
#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Compare.h"
#include "batch/judge/Results.h"

namespace batch {

enum class PairOutcome {
    Same,
    Differ,       // both answered with the same code, the outputs differ
    CodeDiffers,  // both answered, with other result codes
    OnlyAFailed,
    OnlyBFailed,
    BothFailed,
    NotRun,  // the run was interrupted before both engines had the case; stays last (batch/judge/Outcomes.h)
};

struct PairResult {
    PairOutcome outcome = PairOutcome::NotRun;
    // Each engine's own result, judged against the expected file where the
    // case has one (NoExpected where it has none).
    CaseResult a, b;
    bool hasExpected = false;             // the case has an expected output file
    std::vector<Difference> differences;  // A's output (expected) against B's (actual), the first ten
    std::size_t differenceTotal = 0;      // how many there are; where less than those listed, as many
    std::wstring message;                 // why the two could not be compared (an output unreadable)
    // The outputs differ (Differ) in numbers only: every difference is between
    // two decimal numbers (Comparison::numericOnly).
    bool numericOnly = false;
    bool compared = false;             // A's output was compared with B's under the rules
    std::vector<PathStat> paths;       // every difference's path between A's and B's
    std::vector<size_t> rulesMatched;  // the rules that matched a node of the two
};

struct RulesInForce;

// An engine failed a case when it gave no answer to compare: the call failed,
// crashed or timed out, its output is not XML, or it changed between calls. No output at all is an
// answer (some cases only give a code).
bool EngineFailed(const CaseResult& r);

// Whether A's answer is the expected one (output and code); empty when the
// case has no expected output file or A gave no answer.
std::optional<bool> AMatchedExpected(const PairResult& p);

// One case's results on A and on B, compared as PairUp does.
PairResult PairOne(const Case& caseA, const Case& caseB, const CaseResult& a, const CaseResult& b,
                   const CompareOptions& compare, const RulesInForce* rules = nullptr);

// Takes each case's results on A and on B (the same cases, in the same order,
// with their own outputs) and compares the two answers: the codes, then the
// outputs as trees with A's as the expected side. Needs COM on the calling thread.
std::vector<PairResult> PairUp(const std::vector<Case>& casesA, const std::vector<Case>& casesB,
                               const std::vector<CaseResult>& a, const std::vector<CaseResult>& b,
                               const CompareOptions& compare, const RulesInForce* rules = nullptr);

// The tag of a pair's console line: "SAME", "DIFFER", "CODE", "ONLY-A", ...
const wchar_t* PairTag(PairOutcome o);

}  // namespace batch
