#include "batch/run/Session.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "batch/run/WorkerProcess.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"

namespace batch {
namespace {

// The greeted worker and the pass both start from here, so a worker handed over as ready matches
// those started later.
WorkerStart StartFor(const SessionSetting& setting, const EngineSide& engine) {
    WorkerStart start;
    start.exe = engine.worker.empty() ? platform::ProgramFileName() : engine.worker;
    start.identity = setting.identity;
    start.decimalSeparator = setting.decimalSeparator;
    start.dll = engine.dll;
    start.job = setting.job;
    start.repeats = setting.repeats;
    return start;
}

// An engine lost after one of its workers greeted (its DLL moved away, a
// worker that cannot be started again): what finished stands, and every case
// it left is an error that says why, reported as it ends. A run that was
// interrupted leaves them not run. Before any greeting the engine could not
// be had at all: nothing ran, and the failure stays the run's.
void SettleLostEngine(RunOutcome& run, const Finished& finished) {
    if (run.engineFailure.empty() || !run.greeted) return;
    run.engineLost = std::move(run.engineFailure);
    run.engineFailure.clear();
    if (run.interrupted) return;
    for (size_t i = 0; i < run.results.size(); ++i) {
        CaseResult& r = run.results[i];
        if (r.finished) continue;
        r.finished = true;
        r.outcome = Outcome::EngineError;
        r.message = L"not run: " + run.engineLost;
        finished(run.results, i);
    }
}

RunOutcome Pass(const SessionSetting& setting, const EngineSide& engine, const std::vector<Case>& cases,
                const Finished& finished, std::unique_ptr<WorkerProcess> ready = nullptr, bool sideB = false) {
    std::function<void(size_t)> started;
    if (setting.started) started = [&setting, sideB](size_t index) { setting.started(sideB, index); };
    RunOutcome run = RunCases(cases, setting.jobs, StartFor(setting, engine), setting.timeoutMs, setting.judge,
                              setting.cancel, finished, std::move(ready), started);
    SettleLostEngine(run, finished);
    return run;
}

}  // namespace

std::unique_ptr<WorkerProcess> GreetedWorker(const SessionSetting& setting, const EngineSide& engine,
                                             std::wstring& failure) {
    try {
        auto worker = StartWorker(StartFor(setting, engine), setting.cancel);
        if (worker->Ready()) return worker;
        failure = worker->EngineFailure();
    } catch (const platform::Exception& e) {
        failure = e.Message();
    }
    return nullptr;
}

unsigned JobCount(unsigned requested) {
    if (requested != 0) return requested;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max<unsigned>(1, info.dwNumberOfProcessors);
}

DWORD TimeoutMilliseconds(double seconds) {
    // The cap keeps the cast within a DWORD and below INFINITE (4294967295): 1.5 s gives 1500,
    // 5000000 s is cut to 4000000000, and 0 or less becomes 1.
    const double ms = std::min(seconds * 1000.0, 4.0e9);
    return static_cast<DWORD>(std::max(1.0, ms));
}

platform::UniqueKernelHandle MakeWorkerJob() {
    platform::UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The system ends the job's processes when its last handle closes, even if the runner crashes,
    // so the caller must hold the handle while workers run.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.Reset();
    return job;
}

RunOutcome RunOneEngine(const SessionSetting& setting, const EngineSide& engine, const std::vector<Case>& cases,
                        const Finished& finished, std::unique_ptr<WorkerProcess> ready) {
    return Pass(setting, engine, cases, finished, std::move(ready));
}

TwoEngineRuns RunTwoEngines(const SessionSetting& setting, const EngineSide& engineA, const std::vector<Case>& casesA,
                            const Finished& finishedA, const EngineSide& engineB, const std::vector<Case>& casesB,
                            const Finished& finishedB, std::unique_ptr<WorkerProcess> readyA,
                            std::unique_ptr<WorkerProcess> readyB) {
    TwoEngineRuns runs;
    if (!casesA.empty()) {
        std::wstring failure;
        if (!readyA) readyA = GreetedWorker(setting, engineA, failure);
        if (!failure.empty()) {
            runs.engineFailure = L"Engine A: " + failure;
            return runs;
        }
        if (!readyB) readyB = GreetedWorker(setting, engineB, failure);
        if (!failure.empty()) {
            runs.engineFailure = L"Engine B: " + failure;
            return runs;
        }
    }
    // Both engines at once, each with half the workers, each taking the cases
    // in the same order: A's case k runs beside B's case k, so that a change
    // of the machine's load hits both alike.
    SessionSetting half = setting;
    half.jobs = std::max(1u, setting.jobs / 2);
    std::wstring failureB;
    std::thread passB([&] {
        try {
            runs.b = Pass(half, engineB, casesB, finishedB, std::move(readyB), true);
        } catch (const platform::Exception& e) {
            failureB = e.Message();
        } catch (const std::exception&) {
            failureB = L"RekenBatch: engine B's pass failed";
        }
    });
    try {
        runs.a = Pass(half, engineA, casesA, finishedA, std::move(readyA));
    } catch (...) {
        passB.join();
        throw;
    }
    passB.join();
    if (!failureB.empty()) throw platform::Exception(failureB);
    if (!runs.a.engineFailure.empty())
        runs.engineFailure = L"Engine A: " + runs.a.engineFailure;
    else if (!runs.b.engineFailure.empty())
        runs.engineFailure = L"Engine B: " + runs.b.engineFailure;
    return runs;
}

}  // namespace batch
