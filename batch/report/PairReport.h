#pragma once
// The reports of a run over two engines (--against): the line per case, the
// closing console report and the JUnit XML report, cases in path order.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"
#include "batch/report/Report.h"

namespace batch {

// Cases per pair outcome.
PairCounts CountPairs(const std::vector<PairResult>& pairs);

// "DIFFER   sub\Run.xml"
std::wstring PairLine(const Case& c, const PairResult& p);

// The cases that are not the same with what differs, the times of the two
// engines, the engines, the breakdown and, last, "N same, M not the same".
// `slowest` cases are listed with both times, slowest first.
std::wstring PairFinalReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b, bool interrupted, unsigned slowest = 0);

// The JUnit XML text: a case passes when both engines gave the same answer.
std::wstring PairJUnitReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b);

}  // namespace batch
