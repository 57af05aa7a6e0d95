#include "batch/run/Scheduler.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "batch/run/CaseQueue.h"
#include "batch/run/StaleOutputs.h"
#include "platform/com/ComInit.h"
#include "platform/xml/Msxml.h"
#include "platform/base/Exception.h"
#include "platform/base/Handles.h"
#include "platform/base/Utf8.h"

namespace batch {
namespace {

using Finished = std::function<void(const std::vector<CaseResult>&, size_t)>;

// What the scheduler threads share.
struct Shared {
    Shared(const std::vector<Case>& cases, const WorkerStart& start, DWORD timeoutMs, const JudgeOptions& judge,
           HANDLE cancel, const Finished& finished, RunOutcome& run)
        : cases(cases),
          start(start),
          timeoutMs(timeoutMs),
          judge(judge),
          cancel(cancel),
          finished(finished),
          run(run) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    const std::vector<Case>& cases;
    const WorkerStart& start;
    const DWORD timeoutMs;
    const JudgeOptions& judge;
    const HANDLE cancel;
    const Finished& finished;
    RunOutcome& run;
    std::mutex lock;
    CaseQueue queue{cases.size()};
    std::atomic<bool> stop{false};       // the engine cannot be created: all stop
    std::atomic<bool> cancelled{false};  // the cancel event was seen set
    std::atomic<ULONGLONG> nextCancelLook{0};
    std::unique_ptr<WorkerProcess> ready;  // greeted already, for the first thread that needs a worker
    bool gotVersion = false;
    std::function<void(size_t)> started;  // may be empty
};

// A look at the cancel event is a round trip to the Wine server, so it is
// looked at every few milliseconds, not before every case: a case handed
// over meanwhile sees Ctrl+C in its own wait for the answer.
constexpr ULONGLONG kCancelLookMs = 20;

bool Stopped(Shared& s) {
    if (s.stop.load() || s.cancelled.load()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now < s.nextCancelLook.load()) return false;
    s.nextCancelLook = now + kCancelLookMs;
    if (WaitForSingleObject(s.cancel, 0) != WAIT_OBJECT_0) return false;
    s.cancelled = true;
    return true;
}

// Replaces a worker that is gone. False: the engine cannot be had, all stop.
bool KeepWorker(Shared& s, std::unique_ptr<WorkerProcess>& worker) {
    if (worker && worker->Alive()) return true;
    worker.reset();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        worker = std::move(s.ready);
    }
    if (worker && worker->Exited()) worker.reset();  // it waited, and went meanwhile: a fresh one then
    if (!worker) {
        try {
            worker = StartWorker(s.start, s.cancel);
        } catch (const platform::Exception& e) {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.run.engineFailure.empty()) s.run.engineFailure = e.Message();
            s.stop = true;
            return false;
        }
    }
    if (!worker->Ready()) {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!worker->EngineFailure().empty() && s.run.engineFailure.empty())
            s.run.engineFailure = worker->EngineFailure();
        s.stop = true;
        return false;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.gotVersion) {
        s.run.version = worker->Version();
        s.run.versionFailure = worker->VersionFailure();
        s.run.windowFailure = worker->WindowFailure();
        s.run.greeted = true;
        s.gotVersion = true;
    }
    return true;
}

CaseResult JudgeCase(const Shared& s, const Case& c, const EngineReply& reply) {
    try {
        CaseResult judged = Judge(c, reply, s.judge);
        ApplyAccept(c, reply, judged);
        return judged;
    } catch (const platform::Exception& e) {
        // The output was saved, but reading it back or writing the expected file failed.
        CaseResult result;
        result.finished = true;
        result.outcome = Outcome::OutputNotSaved;
        result.called = reply.Returned();
        result.resultCode = reply.resultCode;
        result.elapsedMilliseconds = reply.elapsedMilliseconds;
        result.message = e.Message();
        return result;
    }
}

// A case the worker has answered, still to be judged.
struct Answered {
    size_t index;
    EngineReply reply;
};

// An earlier output that stays beside a case is not this run's: a case that
// would pass beside it does not.
void NoteStale(CaseResult& result, const std::wstring& stale) {
    if (stale.empty()) return;
    if (result.outcome == Outcome::Passed) {
        result.outcome = Outcome::OutputNotSaved;
        result.message = stale;
    } else {
        result.message += (result.message.empty() ? L"" : L"; ") + stale;
    }
}

// False when the run was interrupted during the case.
bool Record(Shared& s, const Answered& answered) {
    const Case& c = s.cases[answered.index];
    const std::wstring stale = RemoveStaleOutputs(c, answered.reply);
    CaseResult result = JudgeCase(s, c, answered.reply);
    if (!result.finished) return false;
    NoteStale(result, stale);
    std::lock_guard<std::mutex> guard(s.lock);
    s.run.results[answered.index] = std::move(result);
    s.finished(s.run.results, answered.index);
    return true;
}

// One scheduler thread: keeps its worker supplied until no case is left or
// the run stops. The worker already runs the next case while the one before
// is judged, so the comparison and the report cost the worker no time.
void TakeCases(Shared& s) {
    platform::ComInit com;
    platform::DomFactoryScope documents;  // every case's documents: one class lookup
    std::unique_ptr<WorkerProcess> worker;
    WorkerLane lane(s.queue);
    std::optional<Answered> answered;
    for (;;) {
        bool noWorker = false;
        while (!Stopped(s)) {
            const std::optional<size_t> index = lane.NextToHandOver();
            if (!index) break;
            // A worker only for a case to run: none is started after the last.
            noWorker = !KeepWorker(s, worker);
            if (noWorker) break;
            worker->Start(s.cases[*index]);
            if (s.started) s.started(*index);
        }
        if (answered && !Record(s, *answered)) return;
        answered.reset();
        if (noWorker || lane.Empty()) return;
        const EngineReply reply = worker->Finish(s.timeoutMs);
        answered = Answered{lane.Oldest(), reply};
        lane.Answered(worker->Alive(), reply.elapsedMilliseconds);
    }
}

// Nothing may leave a thread's start: a failure of the runner itself (out of
// memory, a worker that cannot be watched) stops the run and is reported.
void TakeCasesGuarded(Shared& s) {
    std::wstring failure;
    try {
        TakeCases(s);
        return;
    } catch (const platform::Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = platform::FromUtf8(e.what());
    }
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.run.engineFailure.empty()) s.run.engineFailure = L"RekenBatch: " + failure;
    s.stop = true;
}

}  // namespace

RunOutcome RunCases(const std::vector<Case>& cases, unsigned jobs, const WorkerStart& start, DWORD timeoutMs,
                    const JudgeOptions& judge, HANDLE cancel,
                    const std::function<void(const std::vector<CaseResult>&, size_t)>& finished,
                    std::unique_ptr<WorkerProcess> ready, const std::function<void(size_t)>& started) {
    RunOutcome run;
    run.results.resize(cases.size());
    {
        Shared shared(cases, start, timeoutMs, judge, cancel, finished, run);
        shared.ready = std::move(ready);
        shared.started = started;
        const unsigned count = static_cast<unsigned>(std::min<size_t>(jobs, cases.size()));
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < count; ++i) threads.emplace_back([&shared] { TakeCasesGuarded(shared); });
        for (auto& t : threads) t.join();
    }
    run.interrupted = WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
    return run;
}

}  // namespace batch
