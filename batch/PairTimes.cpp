/*
 * Compares two engines' times as one ratio of the summed times and as the median of the ratios per
 * case. Each ratio is B over A, so above 1 means B was slower: 200 ms against 250 ms gives 1.25.
 * Cases where either engine was not called are left out.
 */
#include "batch/PairTimes.h"

#include <algorithm>
#include <cstdint>

namespace batch {

std::optional<double> CaseRatio(const PairResult& p) {
    // Times under a millisecond are below what the worker measures.
    if (!p.a.called || !p.b.called || p.a.elapsedMilliseconds == 0 || p.b.elapsedMilliseconds == 0) return std::nullopt;
    return static_cast<double>(p.b.elapsedMilliseconds) / static_cast<double>(p.a.elapsedMilliseconds);
}

TimeComparison CompareTimes(const std::vector<PairResult>& pairs, size_t most) {
    TimeComparison t;
    std::uint64_t sumA = 0, sumB = 0;
    std::vector<double> ratios;
    std::vector<std::pair<double, size_t>> slower;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const PairResult& p = pairs[i];
        if (!p.a.called || !p.b.called) continue;
        ++t.cases;
        // The sums also take cases at 0 ms, which give no ratio below.
        sumA += p.a.elapsedMilliseconds;
        sumB += p.b.elapsedMilliseconds;
        const std::optional<double> ratio = CaseRatio(p);
        if (!ratio) continue;
        ratios.push_back(*ratio);
        if (*ratio > 1.0) slower.emplace_back(*ratio, i);
    }
    if (sumA > 0) t.totalRatio = static_cast<double>(sumB) / static_cast<double>(sumA);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        // An even count takes the mean of the middle two: 1.0 and 1.2 give 1.1.
        t.medianRatio = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
    }
    // Highest ratio first; equal ratios in path order.
    std::stable_sort(slower.begin(), slower.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    // Stores indices into pairs, which hold only while its order stays unchanged.
    for (size_t k = 0; k < slower.size() && k < most; ++k) t.slowedMost.push_back(slower[k].second);
    return t;
}

}  // namespace batch
