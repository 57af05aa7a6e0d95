#pragma once
// Before anything runs: every file the run may write (outputs, the raw texts
// of answers that are not XML, with --accept the expected files and code
// files, the reports and the list of failed cases) must be none of the files
// it reads or the user keeps (inputs, histories, case lists, expected files,
// code files, engine DLLs), and no two may be one file. Files are compared by
// what the system says they are (platform/base/FileIdentity.h), so every name
// of one file is that file.
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/cases/RunSignature.h"
#include "batch/Options.h"

namespace batch {

// Throws platform::Exception naming the file and both of its holders (the
// cases' list lines or inputs, or the option). `casesB`: engine B's cases of
// --against, else empty.
// `rulesFiles`: the comparison rules the run reads.
void CheckWrittenFiles(const Options& options, const std::vector<Case>& cases, const std::vector<Case>& casesB,
                       const std::vector<std::wstring>& rulesFiles = {});

// --merge: its --junit and --html reports must be no shard's results file, no
// file of a case the results name (inputs, histories, expected and code
// files, outputs), no rules file of the cases' folders or of `rulesFiles`
// (the --rules files the shards name), no case list or engine DLL the
// shards' runs name in their signatures, no --baseline file they read, and
// not one file.
void CheckMergeWrittenFiles(const Options& options, const std::vector<std::wstring>& shardFiles,
                            const std::vector<RunSignature>& shardRuns, const std::vector<std::wstring>& baselines,
                            const std::vector<Case>& cases, const std::vector<Case>& casesB,
                            const std::vector<std::wstring>& rulesFiles = {});

}  // namespace batch
