#pragma once
// The reports of a run over two engines (--against): the line per case, the
// closing console report and the JUnit XML report, cases in path order.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Speed.h"
#include "batch/report/Report.h"

namespace batch {

// Cases per pair outcome.
PairCounts CountPairs(const std::vector<PairResult>& pairs);

// "DIFFER   sub\Run.xml"
std::wstring PairLine(const Case& c, const PairResult& p);

// The cases that are not the same with what differs, the times of the two
// engines, the engines, the breakdown and, last, "N same, M not the same".
// `slowest` cases are listed with both times, slowest first. With `speed`
// (--repeat, --max-slowdown) the speed verdict follows the times.
std::wstring PairFinalReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b, bool interrupted, unsigned slowest = 0,
                             const SuiteSpeed* speed = nullptr);

// The speed verdict: B/A over the suite with its interval, the cases too
// short to time, those significantly slower than the limit and the gate's verdict.
std::wstring SpeedSection(const std::vector<Case>& cases, const SuiteSpeed& speed);

// The JUnit XML text: a case passes when both engines gave the same answer
// and, under a speed gate, B is not significantly slower on it (a failure
// of type "slower").
std::wstring PairJUnitReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                             const RunFacts& b, const SuiteSpeed* speed = nullptr);

}  // namespace batch
