#pragma once
// What --rerun-failed reads: the names of the cases that did not pass in the
// last run of the same engine over the same folders, kept in a small UTF-8
// file "RekenBatch.failed.txt" in the --out folder, else beside the --junit
// file; a run with neither keeps none. The first line names the run.
#include <set>
#include <string>
#include <vector>

#include "batch/Cases.h"
#include "batch/Options.h"
#include "batch/Results.h"

namespace batch {

// Empty when the run keeps no state.
std::wstring StateFilePath(const Options& options);

// Writes the names of the cases that did not pass (or did not run).
void SaveFailedCases(const Options& options, const std::vector<Case>& cases, const std::vector<CaseResult>& results);

// The cases that the last run of these folders did not pass. Throws
// platform::Exception when there is no such file or it is of another run.
std::vector<Case> CasesToRerun(const Options& options, std::vector<Case> cases);

}  // namespace batch
