#pragma once
// Two engines' answers to one case compared as soon as both are in, on a
// thread of its own while the workers run on, so that at the end only the
// last pairs are left to compare.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Compare.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"

namespace batch {

class PairJudge {
public:
    // Called on the judge's thread as each pair is judged while the workers
    // run (not for those Finish judges).
    using Judged = std::function<void(size_t index, const PairResult& pair)>;

    // Keeps references to the cases and the options: they outlive it.
    PairJudge(const std::vector<Case>& casesA, const std::vector<Case>& casesB, const CompareOptions& compare,
              const RulesInForce* rules, Judged judged = {});
    ~PairJudge();
    PairJudge(const PairJudge&) = delete;
    PairJudge& operator=(const PairJudge&) = delete;

    // Engine A's (`sideB` false) or B's finished result of case `index`; cheap.
    void Answered(bool sideB, size_t index, const CaseResult& result);

    // Every pair, in case order: those judged meanwhile, the rest (a side
    // that did not finish, or the last ones) here. Needs COM on the calling
    // thread; call once, after the last Answered.
    std::vector<PairResult> Finish();

private:
    void Judge();
    void Stop();

    const std::vector<Case>& casesA_;
    const std::vector<Case>& casesB_;
    const CompareOptions& compare_;
    const RulesInForce* rules_;
    std::vector<CaseResult> a_, b_;
    std::vector<unsigned char> in_;  // 1: A's result is in, 2: B's
    std::vector<PairResult> pairs_;
    std::vector<unsigned char> judged_;  // written by the thread only, read after it ended
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<size_t> ready_;
    bool stopping_ = false;
    Judged onJudged_;
    std::thread thread_;
};

}  // namespace batch
