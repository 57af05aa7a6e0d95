#pragma once
// A session: the selected cases through one engine, or through two engines
// (--against), each in workers of its own, from the first greeting to the
// last result. What is shown while it runs is the caller's (`Finished`).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Judge.h"
#include "batch/judge/Results.h"
#include "batch/run/Scheduler.h"
#include "batch/run/WorkerProcess.h"
#include "platform/base/Handles.h"

namespace batch {

// Called, under a lock, as each case's result is in.
using Finished = std::function<void(const std::vector<CaseResult>&, size_t)>;

struct SessionSetting {
    std::wstring identity;  // "Dov"
    wchar_t decimalSeparator = L'.';
    JudgeOptions judge;
    DWORD timeoutMs = 600000;
    unsigned jobs = 1;     // workers per engine
    unsigned repeats = 1;  // each case's counted calls (--repeat)
    HANDLE cancel = nullptr;
    HANDLE job = nullptr;  // the workers end with the runner
    // Where given: a worker was handed case `index` (of engine B with `sideB`),
    // from the scheduler's threads.
    std::function<void(bool sideB, size_t index)> started;
};

// One worker per processor for 0; the time-out in milliseconds, at least 1.
unsigned JobCount(unsigned requested);
DWORD TimeoutMilliseconds(double seconds);

// A job that ends every worker with the runner, however the runner ends;
// none where the system will not make one (the workers still end with their
// owners then).
platform::UniqueKernelHandle MakeWorkerJob();

// An engine and the program its workers run (batch/run/WorkerProgram.h).
struct EngineSide {
    std::wstring dll;     // empty: the registered engine
    std::wstring worker;  // empty: this program
};

// A worker of the engine once it has greeted, which tells the engine's own
// version text before any case is chosen (--rerun-failed) and then takes the
// first cases; none when the engine cannot be created (`failure` says why)
// or Ctrl+C came first (`failure` stays empty).
std::unique_ptr<WorkerProcess> GreetedWorker(const SessionSetting& setting, const EngineSide& engine,
                                             std::wstring& failure);

// The cases through the engine; `ready`, a worker that has greeted, takes the
// first. An engine lost after it was created once ends the pass with the cases
// it left as errors (RunOutcome::engineLost).
RunOutcome RunOneEngine(const SessionSetting& setting, const EngineSide& engine, const std::vector<Case>& cases,
                        const Finished& finished, std::unique_ptr<WorkerProcess> ready = nullptr);

struct TwoEngineRuns {
    RunOutcome a, b;
    std::wstring engineFailure;  // "Engine A: ..." or "Engine B: ...": nothing to report
};

// Engines A and B take the cases side by side, each with half the workers
// (at least one). A worker of each greets first (unless one is given
// `ready`), so that an engine that cannot be created ends the session before
// any case; each then takes its engine's first cases.
TwoEngineRuns RunTwoEngines(const SessionSetting& setting, const EngineSide& engineA, const std::vector<Case>& casesA,
                            const Finished& finishedA, const EngineSide& engineB, const std::vector<Case>& casesB,
                            const Finished& finishedB, std::unique_ptr<WorkerProcess> readyA = nullptr,
                            std::unique_ptr<WorkerProcess> readyB = nullptr);

}  // namespace batch
