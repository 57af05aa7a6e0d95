#pragma once
// The chart of the page of two engines: B's time against A's per case.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"

namespace batch::html {

std::wstring Chart(const std::vector<Case>& cases, const std::vector<PairResult>& pairs);

}  // namespace batch::html
