#pragma once
// A run's results as the rerun state keeps them: passed or not, per case.
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/cases/RerunState.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"

namespace batch {

// Each case's verdict: passed, or (with two engines) the same on both. A case
// that did not run, the run interrupted, did not pass.
std::vector<CaseVerdict> Verdicts(const std::vector<Case>& cases, const std::vector<CaseResult>& results);
std::vector<CaseVerdict> Verdicts(const std::vector<Case>& cases, const std::vector<PairResult>& pairs);

// A failed speed gate is the suite's verdict, not only its slower cases':
// every case of the run is kept as not passed, so that the next
// --rerun-failed runs them all and judges the gate again instead of finding
// nothing to rerun and passing.
void KeepGateVerdict(std::vector<CaseVerdict>& verdicts, bool gateFailed);

}  // namespace batch
