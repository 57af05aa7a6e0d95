#pragma once
// The reports of a run: the line per finished case, the progress line, the
// closing console report and the JUnit XML report. All list cases in path order.
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Outcomes.h"
#include "batch/judge/Results.h"
#include "batch/judge/Speed.h"
#include "batch/report/RunFacts.h"

namespace batch {

// Cases per outcome; those without a result yet count as not run (Unfinished()).
Counts Count(const std::vector<CaseResult>& results);

// "Engine: Dov.Reken 1.2" with the DLL it came from and why it has no window;
// with a `side` ("A"), as one of two engines.
std::wstring EngineLines(const RunFacts& f, const wchar_t* side = nullptr);

// "A: DovReken.DovData 4.2 (32-bit, C:\R42\DovReken.dll) against B: ... (64-bit, registered)"
std::wstring EnginesLine(const RunFacts& a, const RunFacts& b);

// Said where the two engines ran in processes of different bitness; empty otherwise.
std::wstring BitnessLine(const RunFacts& a, const RunFacts& b);

// "PASS     sub\Run.xml"
std::wstring CaseLine(const Case& c, const CaseResult& r);

// "12/40  passed 10  failed 1  errors 1  0:07 elapsed  0:16 left"
std::wstring ProgressLine(const std::vector<CaseResult>& results, double elapsedSeconds);

// The counts of a progress line: "12/40  passed 10  failed 1  errors 1".
std::wstring ProgressCounts(const Counts& n, size_t total);

// Of two engines, by pairs judged: "12/40 pairs  same 11  not the same 1".
std::wstring PairProgressCounts(size_t same, size_t notSame, size_t total);

// Failures with their differences, errors with their messages, accepted
// files, the engine, the outcomes that occurred and, last, the verdict: "N
// passed, M failed", ", K not run" after an interrupted run, and with a
// `speed` gate (--baseline) "; speed gate failed" or "passed".
// `slowest` cases are listed with their times, slowest first.
std::wstring FinalReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                         bool interrupted, unsigned slowest = 0, const SuiteSpeed* speed = nullptr);

// The JUnit XML text (UTF-8 is what it declares; write it with SaveUtf8File).
// Every case is in it; one that did not run is an error. Under a gate
// against kept times (--baseline), a passing case significantly slower than
// them is a failure of type "slower".
std::wstring JUnitReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                         const SuiteSpeed* speed = nullptr);

}  // namespace batch
