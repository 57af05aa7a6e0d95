#pragma once
// The scheduling policy of a run, apart from the processes that carry it out:
// which case a worker gets next, how many it holds at once, and where the
// cases of a worker that died go. Case numbers are indexes into the run's
// sorted cases.
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

namespace batch {

// The cases not yet handed to any worker, in order; shared by all lanes.
class CaseQueue {
public:
    explicit CaseQueue(size_t count) : count_(count) {}
    CaseQueue(const CaseQueue&) = delete;
    CaseQueue& operator=(const CaseQueue&) = delete;

    std::optional<size_t> Next() {
        const size_t index = next_++;
        if (index >= count_) return std::nullopt;
        return index;
    }

private:
    const size_t count_;
    std::atomic<size_t> next_{0};
};

// One worker's cases: those handed over and not yet answered, oldest first,
// and those a dead worker never began, which its successor runs first.
class WorkerLane {
public:
    // A worker whose last case was shorter than this gets one more case
    // ahead, so that it never waits for the runner between cases; longer
    // cases go one at a time, so that no worker holds a case another one
    // could already run.
    static constexpr std::uint64_t kShortCaseMs = 50;

    explicit WorkerLane(CaseQueue& queue) : queue_(queue) {}

    // The next case to hand over now, if the worker should hold one more.
    std::optional<size_t> NextToHandOver();

    bool Empty() const { return inFlight_.empty(); }
    // The case whose answer comes next.
    size_t Oldest() const { return inFlight_.front(); }

    // The oldest case was answered after `milliseconds` in the engine. A
    // worker that is gone lost the cases behind it: they go first to the next.
    void Answered(bool workerAlive, std::uint64_t milliseconds);

private:
    CaseQueue& queue_;
    std::deque<size_t> inFlight_;
    std::deque<size_t> again_;
    size_t ahead_ = 1;
};

}  // namespace batch
