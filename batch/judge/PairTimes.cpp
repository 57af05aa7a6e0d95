/*
 * Reduces the paired results of two engines to a total ratio, a median ratio and a list of the
 * cases that slowed down, then words the first two as a report line. CompareTimes takes each
 * case's ratio from CaseRatio, and TimesLine works only from the finished comparison and the
 * number of all cases.
 */
#include "batch/judge/PairTimes.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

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
        sumA += p.a.elapsedMilliseconds;
        sumB += p.b.elapsedMilliseconds;
        const std::optional<double> ratio = CaseRatio(p);
        // A case with 0 ms on one side has already entered the count and both sums; it is left out
        // only of the median and the slowed list.
        if (!ratio) continue;
        ratios.push_back(*ratio);
        if (*ratio > 1.0) slower.emplace_back(*ratio, i);
    }
    if (sumA > 0) t.totalRatio = static_cast<double>(sumB) / static_cast<double>(sumA);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        // Needs the sorted order: 0.5, 1.2, 1.4, 3.0 gives (1.2 + 1.4) / 2 = 1.3.
        t.medianRatio = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
    }
    // Highest ratio first; equal ratios in path order.
    std::stable_sort(slower.begin(), slower.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    // Stores indexes into `pairs`, so they hold only for that vector in that order.
    for (size_t k = 0; k < slower.size() && k < most; ++k) t.slowedMost.push_back(slower[k].second);
    return t;
}

std::wstring RatioText(double ratio) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2f", ratio);
    return text;
}

std::wstring TimesLine(const TimeComparison& t, size_t all) {
    if (t.cases == 0) return L"Times: not compared: no case ran on both engines";
    if (!t.totalRatio) return L"Times: too short to compare (A took under 1 ms in all)";
    std::wstring line = L"Times: B takes " + RatioText(*t.totalRatio) + L" times A's time over ";
    if (t.cases == all)
        line += L"all cases";
    else
        line += L"the " + std::to_wstring(t.cases) + (t.cases == 1 ? L" case" : L" cases") + L" both engines answered";
    // Can be missing beside a total: a single case of 5 ms on A and 0 ms on B gives 0.00 and no
    // median.
    if (t.medianRatio) line += L" (median per case " + RatioText(*t.medianRatio) + L")";
    return line;
}

}  // namespace batch
