#include "batch/judge/Speed.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

namespace batch {
namespace {

// The number of orderings of n1 values of one sample and n2 of the other in
// which the first beats the second in exactly k pairs, for every k.
std::vector<double> UCounts(size_t n1, size_t n2) {
    // f[i][j][k], built up by the largest value: one of the first sample beats all j of the second.
    const size_t most = n1 * n2;
    std::vector<std::vector<std::vector<double>>> f(n1 + 1, std::vector<std::vector<double>>(n2 + 1));
    for (size_t i = 0; i <= n1; ++i)
        for (size_t j = 0; j <= n2; ++j) {
            std::vector<double>& here = f[i][j];
            here.assign(i * j + 1, 0.0);
            if (i == 0 || j == 0) {
                here[0] = 1;
                continue;
            }
            const std::vector<double>& firstLargest = f[i - 1][j];
            const std::vector<double>& secondLargest = f[i][j - 1];
            for (size_t k = 0; k < firstLargest.size(); ++k) here[k + j] += firstLargest[k];
            for (size_t k = 0; k < secondLargest.size(); ++k) here[k] += secondLargest[k];
        }
    std::vector<double> counts = f[n1][n2];
    counts.resize(most + 1, 0.0);
    return counts;
}

// UCounts for the sizes of a case's samples: every case of a run has the
// same repeats, so each size's table is worked out once.
const std::vector<double>& KeptUCounts(size_t n1, size_t n2) {
    static std::mutex lock;
    static std::map<std::pair<size_t, size_t>, std::vector<double>> kept;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = kept.find({n1, n2});
    if (found == kept.end()) found = kept.emplace(std::make_pair(n1, n2), UCounts(n1, n2)).first;
    return found->second;
}

double LogRatio(const CaseSpeed& c) { return std::log(c.ratio); }

}  // namespace

double Median(std::vector<std::uint64_t> us) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    const size_t n = us.size();
    return n % 2 ? static_cast<double>(us[n / 2]) : (static_cast<double>(us[n / 2 - 1]) + us[n / 2]) / 2.0;
}

double MannWhitneyP(const std::vector<double>& lower, const std::vector<double>& higher) {
    const size_t n1 = higher.size(), n2 = lower.size();
    if (n1 == 0 || n2 == 0) return 1;
    // Pairs in which `higher` beats `lower`, a tie counting half: by
    // searching the sorted sample, not by trying every pair.
    std::vector<double> sorted = lower;
    std::sort(sorted.begin(), sorted.end());
    double u = 0;
    for (double h : higher) {
        const auto [below, notAbove] = std::equal_range(sorted.begin(), sorted.end(), h);
        u += static_cast<double>(below - sorted.begin()) + 0.5 * static_cast<double>(notAbove - below);
    }
    if (n1 <= 20 && n2 <= 20) {
        const std::vector<double>& counts = KeptUCounts(n1, n2);
        double total = 0, atLeast = 0;
        // A half pair rounds down: the smaller U makes the larger chance.
        const size_t from = static_cast<size_t>(std::floor(u));
        for (size_t k = 0; k < counts.size(); ++k) {
            total += counts[k];
            if (k >= from) atLeast += counts[k];
        }
        return atLeast / total;
    }
    const double mean = n1 * n2 / 2.0, sd = std::sqrt(n1 * n2 * (n1 + n2 + 1) / 12.0);
    const double z = (u - 0.5 - mean) / sd;
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

double SmallestP(size_t n1, size_t n2) {
    if (n1 == 0 || n2 == 0) return 1;
    // 1 / (n1 + n2 choose n1): one ordering of all the orderings.
    double orderings = 1;
    for (size_t k = 1; k <= n1; ++k) orderings = orderings * static_cast<double>(n2 + k) / static_cast<double>(k);
    return 1 / orderings;
}

unsigned FewestGatedCalls() {
    unsigned n = 1;
    while (SmallestP(n, n) >= kCaseSignificance) ++n;
    return n;
}

SuiteSpeed CompareSpeed(const std::vector<std::vector<std::uint64_t>>& a,
                        const std::vector<std::vector<std::uint64_t>>& b, std::optional<double> maxSlowdown) {
    SuiteSpeed s;
    s.gate = maxSlowdown.has_value();
    s.limit = maxSlowdown.value_or(1.0);
    s.cases.resize(a.size());
    std::vector<double> logs;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        CaseSpeed& c = s.cases[i];
        c.timesA = !a[i].empty();
        c.timesB = !b[i].empty();
        c.callsA = a[i].size();
        c.callsB = b[i].size();
        if (!c.timesA || !c.timesB) {
            if (s.gate) s.notCompared.push_back(i);
            continue;
        }
        c.timed = true;
        c.medianA = Median(a[i]);
        c.medianB = Median(b[i]);
        if (c.medianA < kShortestTimedMicroseconds && c.medianB < kShortestTimedMicroseconds) {
            c.tooShort = true;
            s.tooShort.push_back(i);
            continue;
        }
        // A side of 0 us (under the counter's step) counts as 1 us: the ratio stays a number.
        c.ratio = std::max(c.medianB, 1.0) / std::max(c.medianA, 1.0);
        std::vector<double> limitA, timesB;
        for (std::uint64_t t : a[i]) limitA.push_back(static_cast<double>(t) * s.limit);
        for (std::uint64_t t : b[i]) timesB.push_back(static_cast<double>(t));
        c.p = MannWhitneyP(limitA, timesB);
        c.slower = c.ratio > s.limit && c.p < kCaseSignificance;
        if (c.slower) s.slowerCases.push_back(i);
        c.fewCalls = SmallestP(c.callsA, c.callsB) >= kCaseSignificance;
        if (c.fewCalls && s.gate) s.notCompared.push_back(i);
        logs.push_back(LogRatio(c));
        ++s.counted;
    }
    if (logs.empty()) return s;
    double sum = 0;
    for (double l : logs) sum += l;
    s.ratio = std::exp(sum / logs.size());
    // The interval: the geometric mean over cases drawn again with replacement,
    // from a fixed seed so that one set of times always gives one verdict.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<size_t> pick(0, logs.size() - 1);
    const int draws = 2000;
    std::vector<double> means(draws);
    for (int d = 0; d < draws; ++d) {
        double total = 0;
        for (size_t k = 0; k < logs.size(); ++k) total += logs[pick(random)];
        means[d] = total / logs.size();
    }
    std::sort(means.begin(), means.end());
    s.low = std::exp(means[static_cast<size_t>(draws * 0.025)]);
    s.high = std::exp(means[static_cast<size_t>(draws * 0.975) - 1]);
    s.suiteSlower = logs.size() >= 2 && s.low > s.limit;
    return s;
}

}  // namespace batch
