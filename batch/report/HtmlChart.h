#pragma once
// The chart of the page of two engines: B's time against A's per case.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Speed.h"

namespace batch::html {

// `speed`: the cases significantly slower on B are ringed.
std::wstring Chart(const std::vector<Case>& cases, const std::vector<PairResult>& pairs,
                   const SuiteSpeed* speed = nullptr);

}  // namespace batch::html
