/*
 * Reduces the results of a run to one passed flag per case, in the cases' order.
 */
#include "batch/judge/Verdicts.h"

namespace batch {

// `results` is indexed by case without a check, so it needs an entry for each one, unfinished
// cases included.
std::vector<CaseVerdict> Verdicts(const std::vector<Case>& cases, const std::vector<CaseResult>& results) {
    std::vector<CaseVerdict> verdicts(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        verdicts[i] = {cases[i].name, results[i].finished && results[i].outcome == Outcome::Passed};
    return verdicts;
}

std::vector<CaseVerdict> Verdicts(const std::vector<Case>& cases, const std::vector<PairResult>& pairs) {
    std::vector<CaseVerdict> verdicts(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) verdicts[i] = {cases[i].name, pairs[i].outcome == PairOutcome::Same};
    return verdicts;
}

// Without a failed gate the verdicts stay as they were.
void KeepGateVerdict(std::vector<CaseVerdict>& verdicts, bool gateFailed) {
    if (!gateFailed) return;
    for (CaseVerdict& v : verdicts) v.passed = false;
}

}  // namespace batch
