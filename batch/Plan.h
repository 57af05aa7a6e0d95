#pragma once
// From the command line to the cases a run takes: the options read, the
// cases found and selected (with --rerun-failed, narrowed to what did not
// pass), the engines' DLLs checked and every file the run writes checked
// against what it keeps, all before anything runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/Options.h"
#include "batch/cases/Cases.h"
#include "batch/cases/RerunState.h"
#include "batch/cases/RunSignature.h"
#include "batch/judge/RulesInForce.h"
#include "batch/report/TimesFile.h"
#include "harness/run/RunIdentity.h"

namespace batch {

// RekenBatch's exit codes.
enum ExitCode : int {
    kAllPassed = 0,
    kFailed = 1,  // a case did not pass (or two engines differ), the run was interrupted or a report not written
    kUsage = 2,   // the command line, the cases or an engine that cannot be created: nothing ran
};

struct Plan {
    Options options;
    const harness::RunIdentity* identity = nullptr;
    std::vector<Case> cases;                    // with the outputs of the engine, or of engine A
    std::vector<Case> casesB;                   // --against: the same cases with engine B's outputs
    std::wstring dllB;                          // --against: B's DLL; empty: the registered engine
    std::wstring dllVersion, dllBVersion;       // read once, for the reports and the rerun state
    unsigned bits = 0, bitsB = 0;               // each engine's workers' bitness: its DLL's or its registration's
    std::wstring worker, workerB;               // the program each engine's workers run
    std::vector<std::wstring> found;            // the names of every case of the folders
    std::wstring statePath;                     // the rerun state; empty: none kept
    std::optional<RerunState> state;            // --rerun-failed: the state read
    RunSignature signature;                     // what makes runs comparable; the engines' version texts once known
    std::wstring foundKey;                      // the names of the cases found, as a key, for --results
    bool nothingToRerun = false;                // --rerun-failed found nothing: only the results file is written
    std::optional<StoredTimes> baseline;        // --baseline: the kept times this run's are compared with
    std::shared_ptr<const RulesInForce> rules;  // --rules and the folders' rules files; each case's set
};

// Reads the command line and finds the cases. Returns the exit code, the
// reason written, when the program ends here (usage, help, version, nothing
// to run). With --rerun-failed the state is read, and the cases are left
// to NarrowToRerun.
std::optional<int> Prepare(const std::vector<std::wstring>& args, Plan& plan);

// --rerun-failed, once the engines' version texts are in the signature (a
// worker of each has greeted): narrows the selected cases to those the state
// says to rerun, saying why where the state does not tell, and makes their
// output folders. Returns the exit code when nothing is left to run.
std::optional<int> NarrowToRerun(Plan& plan);

}  // namespace batch
