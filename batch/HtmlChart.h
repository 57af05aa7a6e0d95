#pragma once
// The chart of the page of two engines: B's time against A's per case.
#include <string>
#include <vector>

#include "batch/Cases.h"
#include "batch/Pairs.h"

namespace batch::html {

std::wstring Chart(const std::vector<Case>& cases, const std::vector<PairResult>& pairs);

}  // namespace batch::html
