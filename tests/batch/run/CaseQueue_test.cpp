// The scheduling policy without processes: the order cases are handed out
// in, how many a worker holds, and where a dead worker's cases go.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "batch/run/CaseQueue.h"

namespace {

using batch::CaseQueue;
using batch::WorkerLane;

constexpr std::uint64_t kShort = WorkerLane::kShortCaseMs - 1;
constexpr std::uint64_t kLong = WorkerLane::kShortCaseMs;

// Everything a lane would hand over now.
std::vector<size_t> HandOver(WorkerLane& lane) {
    std::vector<size_t> out;
    while (const auto index = lane.NextToHandOver()) out.push_back(*index);
    return out;
}

TEST(CaseQueueTest, LanesTakeCasesInOrderEachOnce) {
    CaseQueue queue(5);
    WorkerLane a(queue), b(queue);
    EXPECT_EQ(std::vector<size_t>{0}, HandOver(a));
    EXPECT_EQ(std::vector<size_t>{1}, HandOver(b));
    EXPECT_EQ(std::vector<size_t>{}, HandOver(a)) << "one at a time until a case was seen to be short";
    a.Answered(true, kLong);
    EXPECT_EQ(std::vector<size_t>{2}, HandOver(a));
    b.Answered(true, kLong);
    EXPECT_EQ(std::vector<size_t>{3}, HandOver(b));
    a.Answered(true, kLong);
    EXPECT_EQ(std::vector<size_t>{4}, HandOver(a));
    a.Answered(true, kLong);
    EXPECT_EQ(std::vector<size_t>{}, HandOver(a));
    EXPECT_TRUE(a.Empty());
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(3u, b.Oldest());
}

// How many a worker holds after each answer, and which case answers next.
TEST(CaseQueueTest, AShortCaseBringsOneCaseAheadALongOneOrADeathNone) {
    const struct {
        const char* why;
        bool alive;
        std::uint64_t ms;
        std::vector<size_t> next;  // handed over after the answer
    } steps[] = {
        {"short: one more ahead", true, kShort, {1, 2}},
        {"short again: one is still ahead", true, kShort, {3}},
        {"long: the one ahead is enough", true, kLong, {}},
        {"long again: one at a time", true, kLong, {4}},
        {"short: ahead again", true, 0, {5, 6}},
    };
    CaseQueue queue(100);
    WorkerLane lane(queue);
    ASSERT_EQ(std::vector<size_t>{0}, HandOver(lane));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        lane.Answered(step.alive, step.ms);
        EXPECT_EQ(step.next, HandOver(lane));
    }
}

TEST(CaseQueueTest, CasesADeadWorkerNeverBeganGoFirstToItsSuccessorInOrder) {
    CaseQueue queue(6);
    WorkerLane lane(queue), other(queue);
    HandOver(lane);  // 0
    lane.Answered(true, kShort);
    EXPECT_EQ((std::vector<size_t>{1, 2}), HandOver(lane));
    EXPECT_EQ(std::vector<size_t>{3}, HandOver(other));
    EXPECT_EQ(1u, lane.Oldest());
    lane.Answered(false, kShort);  // case 1 crashed the worker; 2 waited behind it
    EXPECT_TRUE(lane.Empty());
    EXPECT_EQ(std::vector<size_t>{2}, HandOver(lane)) << "the fresh worker starts with one";
    lane.Answered(true, kShort);
    EXPECT_EQ((std::vector<size_t>{4, 5}), HandOver(lane));
}

// Two lanes on two threads: every case is handed out once.
TEST(CaseQueueTest, EveryCaseOnceAcrossThreads) {
    CaseQueue queue(2000);
    std::vector<size_t> seen[2];
    auto drain = [&queue](std::vector<size_t>& out) {
        WorkerLane lane(queue);
        for (;;) {
            const std::vector<size_t> got = HandOver(lane);
            out.insert(out.end(), got.begin(), got.end());
            if (lane.Empty()) return;
            lane.Answered(true, out.size() % 3 == 0 ? kLong : kShort);
        }
    };
    std::thread t([&] { drain(seen[1]); });
    drain(seen[0]);
    t.join();
    std::vector<int> count(2000, 0);
    for (const auto& s : seen)
        for (size_t i : s) ++count[i];
    for (size_t i = 0; i < count.size(); ++i) ASSERT_EQ(1, count[i]) << i;
}

}  // namespace
