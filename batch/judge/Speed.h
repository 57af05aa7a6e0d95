#pragma once
// Engine speed as a verdict: a case's time is the median of its calls (in
// microseconds); engine B is compared with A per case and over the suite,
// with how sure the difference is, so that noise never fails a run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace batch {

// Cases whose median is under this on both sides are too short to time:
// below it the call's own overhead and the system's scheduling, not the
// engine, decide the time. (One side under it and the other above is timed:
// that is a slowdown, however short the fast side.)
constexpr double kShortestTimedMicroseconds = 200;
// A case is significantly slower when its one-sided test says so at this level.
constexpr double kCaseSignificance = 0.01;

double Median(std::vector<std::uint64_t> microseconds);

// One-sided Mann-Whitney U test: the chance, were both samples of one
// distribution, of `higher` beating `lower` at least as often as it does.
// Exact for samples of up to 20, else the normal approximation.
double MannWhitneyP(const std::vector<double>& lower, const std::vector<double>& higher);

// The smallest one-sided chance the exact test can give samples of these
// sizes: when B's calls all beat A's. At or above kCaseSignificance no case
// of them can be significantly slower.
double SmallestP(size_t n1, size_t n2);

// The fewest calls a case on each side for the test to be able to find a
// case significantly slower: 5 (with 4 the smallest chance is 1/70).
unsigned FewestGatedCalls();

struct CaseSpeed {
    bool timed = false;     // both engines gave times
    bool timesA = false;    // A gave times (or the baseline holds the case)
    bool timesB = false;    // B gave times
    bool tooShort = false;  // under kShortestTimedMicroseconds on both sides: not counted
    bool fewCalls = false;  // too few calls on a side for the test to tell: counted over the suite only
    size_t callsA = 0, callsB = 0;
    double medianA = 0, medianB = 0;
    double ratio = 0;     // B/A of the medians
    double p = 1;         // that B is not slower than `limit` times A
    bool slower = false;  // significantly slower than `limit` times A
};

struct SuiteSpeed {
    double limit = 1;                 // --max-slowdown, or 1 without a gate
    bool gate = false;                // --max-slowdown was given
    bool baseline = false;            // A is a kept baseline (--baseline), not an engine of this run
    unsigned repeats = 1;             // the calls a case's median is of
    std::vector<CaseSpeed> cases;     // per case, in the cases' order
    size_t counted = 0;               // timed and not too short
    double ratio = 0;                 // B/A over the counted cases: the geometric mean of their ratios
    double low = 0, high = 0;         // its 95 % interval (bootstrap over cases)
    bool suiteSlower = false;         // the interval lies above `limit`
    std::vector<size_t> slowerCases;  // significantly slower than `limit` times A
    std::vector<size_t> tooShort;
    // Under a gate, the cases it could not judge: without times on a side, or
    // with too few calls for the test.
    std::vector<size_t> notCompared;

    // The gate fails the run: B slower than the limit over the suite or on a
    // case, significantly, or a case it could not judge, or nothing to judge.
    bool GateFailed() const {
        return gate && (suiteSlower || !slowerCases.empty() || !notCompared.empty() || counted == 0);
    }
};

// Each case's calls on A and on B (empty where a side has none).
SuiteSpeed CompareSpeed(const std::vector<std::vector<std::uint64_t>>& a,
                        const std::vector<std::vector<std::uint64_t>>& b, std::optional<double> maxSlowdown);

}  // namespace batch
