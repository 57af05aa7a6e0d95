// B's times against A's: the ratio over all cases, the median per case and
// the cases that slowed down most, where times under a millisecond and
// unanswered cases must not skew them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/judge/PairTimes.h"

namespace {

// A case both engines answered in these times; a negative time: that engine did not answer.
batch::PairResult Times(long a, long b) {
    batch::PairResult p;
    p.a.called = a >= 0;
    p.b.called = b >= 0;
    p.a.elapsedMilliseconds = a < 0 ? 0 : static_cast<unsigned long>(a);
    p.b.elapsedMilliseconds = b < 0 ? 0 : static_cast<unsigned long>(b);
    return p;
}

TEST(PairTimesTest, RatiosMediansAndTheSlowedDown) {
    const struct {
        const char* why;
        std::vector<std::pair<long, long>> times;
        size_t cases;
        std::optional<double> total, median;
        std::vector<size_t> slowedMost;
    } rows[] = {
        {"none answered by both", {{-1, 5}, {5, -1}}, 0, std::nullopt, std::nullopt, {}},
        {"under a millisecond", {{0, 0}, {0, 3}}, 2, std::nullopt, std::nullopt, {}},
        {"odd count", {{10, 20}, {10, 10}, {20, 10}}, 3, 40.0 / 40.0, 1.0, {0}},
        {"even count", {{10, 10}, {10, 30}, {100, 110}, {10, 40}}, 4, 190.0 / 130.0, (1.1 + 3.0) / 2, {3, 1, 2}},
        {"a 0 ms case counts in the sum only", {{0, 50}, {100, 100}}, 2, 150.0 / 100.0, 1.0, {}},
        {"equal ratios keep path order", {{10, 20}, {5, 10}, {1, 2}}, 3, 32.0 / 16.0, 2.0, {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<batch::PairResult> pairs;
        for (const auto& t : row.times) pairs.push_back(Times(t.first, t.second));
        const batch::TimeComparison c = batch::CompareTimes(pairs, 2 + (row.slowedMost.size() > 2));
        EXPECT_EQ(row.cases, c.cases);
        EXPECT_EQ(row.total.has_value(), c.totalRatio.has_value());
        if (row.total && c.totalRatio) {
            EXPECT_DOUBLE_EQ(*row.total, *c.totalRatio);
        }
        EXPECT_EQ(row.median.has_value(), c.medianRatio.has_value());
        if (row.median && c.medianRatio) {
            EXPECT_DOUBLE_EQ(*row.median, *c.medianRatio);
        }
        EXPECT_EQ(row.slowedMost, c.slowedMost);
    }
}

// The line says over which cases it compares, and plainly when there are none:
// an interrupted run compares the cases both engines answered.
TEST(PairTimesTest, TheLineNamesWhatWasCompared) {
    const struct {
        const char* why;
        std::vector<std::pair<long, long>> times;
        const wchar_t* line;
    } rows[] = {
        {"all answered",
         {{100, 200}, {100, 100}},
         L"Times: B takes 1.50 times A's time over all cases (median per case 1.50)"},
        {"interrupted in B's pass",
         {{1500, 3000}, {1500, -1}, {-1, -1}},
         L"Times: B takes 2.00 times A's time over the 1 case both engines answered (median per case 2.00)"},
        {"two of three",
         {{100, 100}, {100, 300}, {-1, -1}},
         L"Times: B takes 2.00 times A's time over the 2 cases both engines answered (median per case 2.00)"},
        {"interrupted in A's pass",
         {{1500, -1}, {1500, -1}, {-1, -1}},
         L"Times: not compared: no case ran on both engines"},
        {"no case", {}, L"Times: not compared: no case ran on both engines"},
        {"under a millisecond", {{0, 0}, {0, 3}}, L"Times: too short to compare (A took under 1 ms in all)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<batch::PairResult> pairs;
        for (const auto& t : row.times) pairs.push_back(Times(t.first, t.second));
        EXPECT_EQ(std::wstring(row.line), batch::TimesLine(batch::CompareTimes(pairs, 5), pairs.size()));
    }
}

}  // namespace
