#pragma once
// How B's engine times compare with A's over the cases both answered.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/judge/Pairs.h"

namespace batch {

struct TimeComparison {
    size_t cases = 0;                   // answered by both
    std::optional<double> totalRatio;   // B's time over A's, summed over those cases; none when A's sum is 0
    std::optional<double> medianRatio;  // of the per-case ratios, over the cases where both took at least 1 ms
    std::vector<size_t> slowedMost;     // cases whose ratio is above 1, the highest first
};

// B/A for one case; none unless both answered and both took at least 1 ms.
std::optional<double> CaseRatio(const PairResult& p);

// `most`: how many of the cases that slowed down to list.
TimeComparison CompareTimes(const std::vector<PairResult>& pairs, size_t most);

// "1.27"
std::wstring RatioText(double ratio);

// The report's line on the times of `all` cases, without its line end: "Times:
// B takes 1.27 times A's time over all cases (median per case 1.19)", or over
// the cases both answered when that is fewer (an interrupted run), or why
// there is nothing to compare.
std::wstring TimesLine(const TimeComparison& t, size_t all);

}  // namespace batch
