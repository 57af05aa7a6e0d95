#pragma once
// Which of the found cases a run takes: those whose name matches a filter,
// and of those one shard, so that a CI system's job matrix can split a run.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"

namespace batch {

// `*` any run of characters, `?` one; `\` and `/` alike; letter case aside.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& name);

// The cases matching any of `filters` (all when there are none), and of
// those the `shard`-th of `shards` contiguous parts (all when `shards` is 0).
// Parts differ in size by one case at most, and together hold every case once.
std::vector<Case> SelectCases(std::vector<Case> cases, const std::vector<std::wstring>& filters, unsigned shard,
                              unsigned shards);

}  // namespace batch
