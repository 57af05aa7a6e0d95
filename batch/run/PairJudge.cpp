/*
 * Compares two engines' results case by case on a background thread. Answered stores a side's
 * result under the lock and queues the case once both are in; Judge takes cases from that queue
 * and compares them outside the lock. Finish first ends the thread, then compares on the caller's
 * thread whatever is still unjudged.
 */
#include "batch/run/PairJudge.h"

#include <exception>
#include <utility>

#include "platform/com/ComInit.h"
#include "platform/xml/Msxml.h"

namespace batch {

PairJudge::PairJudge(const std::vector<Case>& casesA, const std::vector<Case>& casesB, const CompareOptions& compare,
                     const RulesInForce* rules, Judged judged)
    : casesA_(casesA),
      casesB_(casesB),
      compare_(compare),
      rules_(rules),
      a_(casesA.size()),
      b_(casesA.size()),
      in_(casesA.size(), 0),
      pairs_(casesA.size()),
      judged_(casesA.size(), 0),
      onJudged_(std::move(judged)),
      thread_([this] { Judge(); }) {}

PairJudge::~PairJudge() { Stop(); }

void PairJudge::Answered(bool sideB, size_t index, const CaseResult& result) {
    std::lock_guard<std::mutex> guard(lock_);
    (sideB ? b_ : a_)[index] = result;
    in_[index] |= sideB ? 2 : 1;
    // A's 1 and B's 2 make 3 in either order, so whichever side comes second queues the case.
    if (in_[index] == 3) {
        ready_.push_back(index);
        wake_.notify_one();
    }
}

// Nothing may leave the thread: a pair it could not judge is judged again by Finish.
void PairJudge::Judge() {
    try {
        platform::ComInit com;
        platform::DomFactoryScope documents;  // every case's documents: one class lookup
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !ready_.empty(); });
                // Stopping alone does not end the loop: cases already queued are judged first.
                if (ready_.empty()) return;
                index = ready_.front();
                ready_.pop_front();
            }
            // Both results of a case that is ready are written no more.
            pairs_[index] = PairOne(casesA_[index], casesB_[index], a_[index], b_[index], compare_, rules_);
            // Set before the callback: should that throw, the thread ends but this pair stands,
            // and Finish judges only the others.
            judged_[index] = 1;
            if (onJudged_) onJudged_(index, pairs_[index]);
        }
    } catch (...) {
    }
}

void PairJudge::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The destructor stops again after Finish and then finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

std::vector<PairResult> PairJudge::Finish() {
    Stop();
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (!judged_[i]) pairs_[i] = PairOne(casesA_[i], casesB_[i], a_[i], b_[i], compare_, rules_);
    return std::move(pairs_);
}

}  // namespace batch
