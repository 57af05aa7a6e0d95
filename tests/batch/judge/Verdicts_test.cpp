// What the rerun state keeps of a run's results.
#include <gtest/gtest.h>

#include <vector>

#include "batch/judge/Verdicts.h"

namespace {

// Passed, or the same on both engines; an interrupted run's cases that did not run are to rerun.
TEST(VerdictsTest, OnlyWhatRanAndPassedPasses) {
    std::vector<batch::Case> cases(4);
    std::vector<batch::CaseResult> results(4);
    std::vector<batch::PairResult> pairs(4);
    const wchar_t* names[] = {L"pass", L"fail", L"error", L"notrun"};
    for (size_t i = 0; i < 4; ++i) {
        cases[i].name = names[i];
        results[i].finished = i < 3;
    }
    results[1].outcome = batch::Outcome::Differs;
    results[2].outcome = batch::Outcome::Crashed;
    pairs[0].outcome = batch::PairOutcome::Same;
    pairs[1].outcome = batch::PairOutcome::Differ;
    pairs[2].outcome = batch::PairOutcome::OnlyBFailed;
    pairs[3].outcome = batch::PairOutcome::NotRun;
    for (const auto& verdicts : {batch::Verdicts(cases, results), batch::Verdicts(cases, pairs)}) {
        ASSERT_EQ(4u, verdicts.size());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(names[i], verdicts[i].name);
            EXPECT_EQ(i == 0, verdicts[i].passed) << i;
        }
    }
}

}  // namespace
