#include "batch/Scheduler.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"

namespace batch {
namespace {

// Output folders under --out may not exist yet.
void MakeFolderFor(const std::wstring& file) {
    const size_t slash = file.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < 3) return;
    const std::wstring folder = file.substr(0, slash);
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    MakeFolderFor(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
}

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
          run(run),
          stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Shared() { CloseHandle(stop); }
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
    std::atomic<size_t> next{0};
    const HANDLE stop;  // the engine cannot be created: all stop
    bool gotVersion = false;
};

bool Stopped(const Shared& s) {
    return WaitForSingleObject(s.cancel, 0) == WAIT_OBJECT_0 || WaitForSingleObject(s.stop, 0) == WAIT_OBJECT_0;
}

// Replaces a worker that is gone. False: the engine cannot be had, all stop.
bool KeepWorker(Shared& s, std::unique_ptr<WorkerProcess>& worker) {
    if (worker && worker->Alive()) return true;
    worker.reset();
    try {
        worker = std::make_unique<WorkerProcess>(s.start, s.cancel);
    } catch (const platform::Exception& e) {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.run.engineFailure.empty()) s.run.engineFailure = e.Message();
        SetEvent(s.stop);
        return false;
    }
    if (!worker->Ready()) {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!worker->EngineFailure().empty() && s.run.engineFailure.empty())
            s.run.engineFailure = worker->EngineFailure();
        SetEvent(s.stop);
        return false;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.gotVersion) {
        s.run.version = worker->Version();
        s.run.versionFailure = worker->VersionFailure();
        s.run.windowFailure = worker->WindowFailure();
        s.gotVersion = true;
    }
    return true;
}

CaseResult JudgeCase(const Shared& s, const Case& c, const EngineReply& reply) {
    try {
        return Judge(c, reply, s.judge);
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

// False when the run was interrupted during the case.
bool Record(Shared& s, const Answered& answered) {
    CaseResult result = JudgeCase(s, s.cases[answered.index], answered.reply);
    if (!result.finished) return false;
    std::lock_guard<std::mutex> guard(s.lock);
    s.run.results[answered.index] = std::move(result);
    s.finished(s.run.results, answered.index);
    return true;
}

// A worker whose cases are short gets one more case ahead, so that it never
// waits for the runner between cases; long cases go one at a time, so that no
// worker holds a case another one could already run.
constexpr std::uint64_t kShortCaseMs = 50;

// The next case for this thread's worker: first those a dead worker never began.
std::optional<size_t> NextCase(Shared& s, std::deque<size_t>& again) {
    if (!again.empty()) {
        const size_t index = again.front();
        again.pop_front();
        return index;
    }
    const size_t index = s.next++;
    if (index >= s.cases.size()) return std::nullopt;
    return index;
}

// One scheduler thread: keeps its worker supplied until no case is left or
// the run stops. The worker already runs the next case while the one before
// is judged, so the comparison and the report cost the worker no time.
void TakeCases(Shared& s) {
    platform::ComInit com;
    std::unique_ptr<WorkerProcess> worker;
    std::deque<size_t> inFlight, again;
    std::optional<Answered> answered;
    size_t ahead = 1;
    for (;;) {
        while (inFlight.size() < ahead && !Stopped(s) && KeepWorker(s, worker)) {
            const std::optional<size_t> index = NextCase(s, again);
            if (!index) break;
            MakeFolderFor(s.cases[*index].output);
            worker->Start(s.cases[*index]);
            inFlight.push_back(*index);
        }
        if (answered && !Record(s, *answered)) return;
        answered.reset();
        if (inFlight.empty()) return;
        const EngineReply reply = worker->Finish(s.timeoutMs);
        answered = Answered{inFlight.front(), reply};
        inFlight.pop_front();
        if (!worker->Alive()) {
            again.insert(again.begin(), inFlight.begin(), inFlight.end());
            inFlight.clear();
        }
        ahead = worker->Alive() && reply.elapsedMilliseconds < kShortCaseMs ? 2 : 1;
    }
}

}  // namespace

RunOutcome RunCases(const std::vector<Case>& cases, unsigned jobs, const WorkerStart& start, DWORD timeoutMs,
                    const JudgeOptions& judge, HANDLE cancel,
                    const std::function<void(const std::vector<CaseResult>&, size_t)>& finished) {
    RunOutcome run;
    run.results.resize(cases.size());
    {
        Shared shared(cases, start, timeoutMs, judge, cancel, finished, run);
        const unsigned count = static_cast<unsigned>(std::min<size_t>(jobs, cases.size()));
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < count; ++i) threads.emplace_back([&shared] { TakeCases(shared); });
        for (auto& t : threads) t.join();
    }
    run.interrupted = WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
    return run;
}

}  // namespace batch
