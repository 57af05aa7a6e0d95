/*
 * Picks a lane's next case, returned ones before the shared queue, and adapts how many it holds.
 */
#include "batch/run/CaseQueue.h"

namespace batch {

std::optional<size_t> WorkerLane::NextToHandOver() {
    if (inFlight_.size() >= ahead_) return std::nullopt;
    std::optional<size_t> index;
    if (!again_.empty()) {
        index = again_.front();
        again_.pop_front();
    } else {
        index = queue_.Next();
    }
    if (index) inFlight_.push_back(*index);
    return index;
}

void WorkerLane::Answered(bool workerAlive, std::uint64_t milliseconds) {
    inFlight_.pop_front();
    if (!workerAlive) {
        // With 4 and 5 in flight, a worker dying on 4 returns 5 alone.
        again_.insert(again_.begin(), inFlight_.begin(), inFlight_.end());
        inFlight_.clear();
    }
    ahead_ = workerAlive && milliseconds < kShortCaseMs ? 2 : 1;
}

}  // namespace batch
