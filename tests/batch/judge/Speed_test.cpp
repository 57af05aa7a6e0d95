// The speed verdict's statistics: exact one-sided Mann-Whitney chances, the
// suite's ratio and interval, and which cases a gate names.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "batch/judge/Speed.h"

namespace {

using Times = std::vector<std::uint64_t>;

TEST(SpeedTest, MannWhitneyChancesAreExactForSmallSamples) {
    const struct {
        std::vector<double> lower, higher;
        double p;
    } rows[] = {
        {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 1.0 / 252},  // every pair: one ordering in C(10,5)
        {{1, 2, 3, 4, 6}, {5, 7, 8, 9, 10}, 2.0 / 252},  // all but one pair
        {{6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, 1.0},        // none: it cannot be more likely
        {{1}, {2}, 0.5},                                 // one call a side says nothing
        {{}, {1, 2}, 1.0},                               // nothing to compare
        {{1, 2, 3}, {1, 2, 3}, 13.0 / 20},               // ties count half: U 4.5 of 9 rounds down, P(U >= 4) = 13/20
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(row.p, batch::MannWhitneyP(row.lower, row.higher), 1e-12) << row.lower.size();
    }
    // Large samples: the normal approximation, on the same side.
    std::vector<double> low, high;
    for (int i = 0; i < 30; ++i) {
        low.push_back(i);
        high.push_back(i + 15);
    }
    EXPECT_LT(batch::MannWhitneyP(low, high), 0.001);
    EXPECT_GT(batch::MannWhitneyP(high, low), 0.999);
}

TEST(SpeedTest, TheGateNamesOnlySignificantSlowdownsBeyondItsLimit) {
    const Times a20 = {20000, 20100, 19900, 20050, 19950};
    const Times b26 = {26000, 26100, 25900, 26050, 25950};  // 1.30 times
    const Times b21 = {21000, 21100, 20900, 21050, 20950};  // 1.05 times: under the limit
    const Times bNoisy = {15000, 30000, 19000, 28000, 21000};
    const Times tiny = {3, 4, 3, 5, 4};
    const std::vector<Times> a = {a20, a20, a20, a20, tiny, {}};
    const std::vector<Times> b = {b26, b21, bNoisy, a20, tiny, b26};
    const batch::SuiteSpeed s = batch::CompareSpeed(a, b, 1.10);
    EXPECT_TRUE(s.gate);
    EXPECT_EQ(std::vector<size_t>{0}, s.slowerCases) << "the noisy case is not significant";
    EXPECT_EQ(std::vector<size_t>{4}, s.tooShort);
    EXPECT_FALSE(s.cases[5].timed) << "a side without times";
    EXPECT_EQ(4u, s.counted);
    EXPECT_NEAR(1.30, s.cases[0].ratio, 0.01);
    EXPECT_LE(s.low, s.ratio);
    EXPECT_GE(s.high, s.ratio);
    EXPECT_TRUE(s.GateFailed());

    // Without a gate nothing fails; with the same engine on both sides neither does a gate.
    EXPECT_FALSE(batch::CompareSpeed(a, b, std::nullopt).GateFailed());
    const batch::SuiteSpeed same = batch::CompareSpeed({a20, a20, a20}, {a20, a20, a20}, 1.10);
    EXPECT_FALSE(same.GateFailed());
    EXPECT_NEAR(1.0, same.ratio, 1e-9);

    // Every case a third slower: the suite too, its interval above the limit.
    const batch::SuiteSpeed all = batch::CompareSpeed({a20, a20, a20}, {b26, b26, b26}, 1.10);
    EXPECT_TRUE(all.suiteSlower);
    EXPECT_GT(all.low, 1.10);
}

// The gate passes only on what it compared: a case without times on a side,
// or with too few calls for the test, is named and fails it; so does a suite
// with nothing compared. A case is too short only when both sides are.
TEST(SpeedTest, TheGateFailsOnWhatItCouldNotCompare) {
    using Times = std::vector<std::uint64_t>;
    const Times a20 = {20000, 20100, 19900, 20050, 19950};
    const Times tiny = {7, 7, 8, 7, 7};
    const Times b8ms = {8000, 8100, 7900, 8050, 7950};
    const Times three = {20000, 20100, 19900};
    const Times threeB = {40000, 40100, 39900};
    const struct {
        const char* why;
        std::vector<Times> a, b;
        std::vector<size_t> notCompared, tooShort, slower;
        size_t counted;
        bool failed;
    } rows[] = {
        {"the same on every case", {a20, a20}, {a20, a20}, {}, {}, {}, 2, false},
        {"a case the baseline lacks", {a20, {}}, {a20, a20}, {1}, {}, {}, 1, true},
        {"no time on B", {a20, a20}, {a20, {}}, {1}, {}, {}, 1, true},
        {"nothing in common", {{}, {}}, {a20, a20}, {0, 1}, {}, {}, 0, true},
        {"three calls a side: twice as slow, yet no test can tell", {three}, {threeB}, {0}, {}, {}, 1, true},
        {"both too short: not counted, and nothing else compared", {tiny}, {tiny}, {}, {0}, {}, 0, true},
        {"both too short beside a compared case", {tiny, a20}, {tiny, a20}, {}, {0}, {}, 1, false},
        {"7 us against 8 ms is a slowdown, not too short", {tiny, a20}, {b8ms, a20}, {}, {}, {0}, 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const batch::SuiteSpeed s = batch::CompareSpeed(row.a, row.b, 1.20);
        EXPECT_EQ(row.notCompared, s.notCompared);
        EXPECT_EQ(row.tooShort, s.tooShort);
        EXPECT_EQ(row.slower, s.slowerCases);
        EXPECT_EQ(row.counted, s.counted);
        EXPECT_EQ(row.failed, s.GateFailed());
        EXPECT_TRUE(batch::CompareSpeed(row.a, row.b, std::nullopt).notCompared.empty()) << "without a gate";
    }
}

// The exact test's smallest chance: all of B's calls beat all of A's.
TEST(SpeedTest, FiveCallsASideAreTheFewestThatCanBeSignificant) {
    EXPECT_NEAR(0.05, batch::SmallestP(3, 3), 1e-12);
    EXPECT_NEAR(1.0 / 70, batch::SmallestP(4, 4), 1e-12);
    EXPECT_NEAR(1.0 / 252, batch::SmallestP(5, 5), 1e-12);
    EXPECT_NEAR(1.0 / 56, batch::SmallestP(3, 5), 1e-12);
    EXPECT_EQ(1, batch::SmallestP(0, 5));
    EXPECT_EQ(5u, batch::FewestGatedCalls());
}

TEST(SpeedTest, TheMedianOfTheCalls) {
    EXPECT_EQ(0, batch::Median({}));
    EXPECT_EQ(5, batch::Median({9, 5, 1}));
    EXPECT_EQ(4, batch::Median({9, 5, 1, 3}));
}

}  // namespace
