/*
 * Narrows the found cases in two steps: first by name against the wildcard filters, then to one
 * contiguous shard of what is left. Both keep the order of the cases, so runs given the same cases
 * and filters cut their shards at the same places.
 */
#include "batch/cases/Selection.h"

#include "platform/base/LetterCase.h"

namespace batch {
namespace {

wchar_t Folded(wchar_t c) { return c == L'/' ? L'\\' : platform::LowerCase(c); }

}  // namespace

bool WildcardMatch(const std::wstring& pattern, const std::wstring& name) {
    // Greedy with one backtrack point, the last star: linear for plain patterns.
    size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            // The star first stands for nothing; `resume` marks where the name goes on after it.
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring::npos) {
            // Lets the last star take one more character and tries again. For "*ab" on "aab", 'b'
            // fails at the second 'a'; the star then takes the first 'a' and "ab" matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

std::vector<Case> SelectCases(std::vector<Case> cases, const std::vector<std::wstring>& filters, unsigned shard,
                              unsigned shards) {
    if (!filters.empty()) {
        std::vector<Case> matching;
        for (Case& c : cases)
            for (const std::wstring& filter : filters)
                if (WildcardMatch(filter, c.name)) {
                    // The case is moved from, so the loop must stop here; this also keeps a case
                    // that matches two filters from being taken twice.
                    matching.push_back(std::move(c));
                    break;
                }
        cases = std::move(matching);
    }
    if (shards == 0) return cases;
    // `shard` counts from 1 to `shards`. Ten cases in three shards give 0-3, 3-6 and 6-10, each
    // end being the next one's begin. With fewer cases than shards some parts are empty.
    const size_t begin = cases.size() * (shard - 1) / shards, end = cases.size() * shard / shards;
    return std::vector<Case>(cases.begin() + static_cast<std::ptrdiff_t>(begin),
                             cases.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace batch
