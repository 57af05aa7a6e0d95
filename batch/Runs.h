#pragma once
// A planned run from its first worker to its exit code: the session of one
// engine or two, what the console shows, the reports, the results file and
// the rerun state.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "batch/Options.h"
#include "batch/Plan.h"
#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"
#include "batch/judge/Speed.h"
#include "batch/report/ResultsFile.h"
#include "batch/report/RunFacts.h"
#include "batch/run/Scheduler.h"

namespace batch {

// The facts of a run on one engine (`dll` empty: the registered one), as it starts.
RunFacts FactsFor(const Plan& plan, const std::wstring& dll, const std::wstring& dllVersion, unsigned bits);
// What its workers told of the engine: its own version, why it has no window.
void TakeEngineFacts(const RunOutcome& run, RunFacts& facts);
// Writes a report file; false (the reason written) when it cannot.
bool SaveReport(const std::wstring& path, const std::wstring& text);
// Writes the --results file, where one is asked for, with the run's id,
// `signature` and what the plan found; false (the reason written) when it cannot.
bool SaveResults(const Plan& plan, RunResults& results, const RunSignature& signature);

// Needs COM on the calling thread. `cancel` is set by Ctrl+C; closing `job`
// ends any worker still alive. With --rerun-failed it first learns the
// engines' version texts and narrows the plan's cases (NarrowToRerun).
int RunPlan(Plan& plan, HANDLE cancel, HANDLE job);

// The closing console report (two engines: with every case's line before
// it), the --junit and --html files; returns the exit code of the results
// (and of the gate of a --baseline, `speed`). With `speed` the JUnit file
// names the slower cases, and the last line carries the gate's verdict.
int ReportOneEngine(const Options& options, const std::vector<Case>& cases, const std::vector<CaseResult>& results,
                    const RunFacts& facts, bool interrupted, const SuiteSpeed* speed = nullptr);
// --baseline: the times of `results` (B) against the kept ones (A, each
// case's in `timesA`), said before the closing report, whose last line has
// the gate's verdict.
SuiteSpeed ReportAgainstBaseline(const BaselineRun& base, const std::vector<Case>& cases,
                                 const std::vector<std::vector<std::uint64_t>>& timesA,
                                 const std::vector<CaseResult>& results, const RunFacts& facts, unsigned repeats,
                                 std::optional<double> maxSlowdown);
// `gateFailed`, where given, is set when the speed gate failed.
int ReportTwoEngines(const Options& options, const std::vector<Case>& cases, const std::vector<Case>& casesB,
                     const std::vector<PairResult>& pairs, const RunFacts& a, const RunFacts& b, bool interrupted,
                     bool* gateFailed = nullptr);

}  // namespace batch
