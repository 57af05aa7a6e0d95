#pragma once
// Runs the cases over N workers. Each scheduler thread keeps one worker and
// takes the next case in path order; a worker that is gone is replaced before
// the next case. Results land at the case's index, so what is reported does
// not depend on N.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Judge.h"
#include "batch/judge/Results.h"
#include "batch/run/WorkerProcess.h"

namespace batch {

struct RunOutcome {
    std::vector<CaseResult> results;  // one per case; unfinished when interrupted
    bool greeted = false;             // a worker greeted: the version (or why it is unknown) is the engine's
    std::wstring version;
    std::wstring versionFailure;
    std::wstring windowFailure;  // the workers hand the engine no window
    std::wstring engineFailure;  // set: the engine could not be created, nothing ran
    // Set: the engine could no longer be created after a worker of it had
    // greeted (its DLL moved away); the cases it left are errors (Session).
    std::wstring engineLost;
    bool interrupted = false;
};

// `finished(index)` is called, under a lock, as each case's result is in;
// `started(index)`, where given, as a worker is handed a case (from the
// scheduler's threads, not under that lock). `ready`, a worker of this engine
// that has already greeted, takes the first cases instead of a fresh one.
RunOutcome RunCases(const std::vector<Case>& cases, unsigned jobs, const WorkerStart& start, DWORD timeoutMs,
                    const JudgeOptions& judge, HANDLE cancel,
                    const std::function<void(const std::vector<CaseResult>&, size_t)>& finished,
                    std::unique_ptr<WorkerProcess> ready = nullptr, const std::function<void(size_t)>& started = {});

}  // namespace batch
