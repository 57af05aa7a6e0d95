#pragma once
// Which fields changed, in how many cases, by how much: every case's
// difference paths (positions and keys taken out) added up over the run,
// and the rule lines that matched nothing. The console, JUnit and the page
// show the same table.
#include <string>
#include <vector>

#include "batch/judge/Compare.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"
#include "batch/report/RunFacts.h"

namespace batch {

// Over the cases that did not pass (one engine) or over every pair (A against
// B): per path, the cases that differ there (PathStat::count) and the largest
// differences between numbers seen there; most cases first, then by path.
std::vector<PathStat> PathTable(const std::vector<CaseResult>& results);
std::vector<PathStat> PathTable(const std::vector<PairResult>& pairs);

// The paths of one case that count for the table: none for a case that passed.
const std::vector<PathStat>& CountedPaths(const CaseResult& r);

// A largest difference as the notes write it: "0.07"; relative: "5.6e-05".
std::wstring OffText(double off);
std::wstring RelativeText(double relative);

// The console's section: "Differences by path (...):" and a line per path, the
// first `most` of them and "... N more paths"; empty without differences.
std::wstring PathSection(const std::vector<PathStat>& table, size_t most = 20);

// The rule lines in force for some compared case that matched nothing there.
std::vector<RuleNotice> UnmatchedRules(const std::vector<RuleNotice>& rules);

// "rekenbatch.rules:4: //datum ignore matched nothing in 120 cases"
std::wstring UnmatchedRuleLine(const RuleNotice& rule);

// The suite's <system-out> for JUnit readers: the table (its first 200 paths)
// and the rule lines that matched nothing; empty when there is neither.
std::wstring JUnitSuiteOutput(const std::vector<PathStat>& table, const std::vector<RuleNotice>& rules);

}  // namespace batch
