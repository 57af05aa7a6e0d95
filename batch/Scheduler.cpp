#include "batch/Scheduler.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ComInit.h"
#include "platform/Exception.h"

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

}  // namespace

RunOutcome RunCases(const std::vector<Case>& cases, unsigned jobs, const WorkerStart& start, DWORD timeoutMs,
                    const JudgeOptions& judge, HANDLE cancel,
                    const std::function<void(const std::vector<CaseResult>&, size_t)>& finished) {
    RunOutcome run;
    run.results.resize(cases.size());
    std::mutex lock;
    std::atomic<size_t> next{0};
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the engine cannot be created: all stop
    bool gotVersion = false;

    auto stopped = [&] {
        return WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0 || WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
    };

    auto thread = [&] {
        platform::ComInit com;
        std::unique_ptr<WorkerProcess> worker;
        for (;;) {
            if (stopped()) return;
            if (!worker || !worker->Alive()) {
                worker.reset();
                try {
                    worker = std::make_unique<WorkerProcess>(start, cancel);
                } catch (const platform::Exception& e) {
                    std::lock_guard<std::mutex> guard(lock);
                    if (run.engineFailure.empty()) run.engineFailure = e.Message();
                    SetEvent(stop);
                    return;
                }
                if (!worker->Ready()) {
                    std::lock_guard<std::mutex> guard(lock);
                    if (!worker->EngineFailure().empty() && run.engineFailure.empty())
                        run.engineFailure = worker->EngineFailure();
                    SetEvent(stop);
                    return;
                }
                std::lock_guard<std::mutex> guard(lock);
                if (!gotVersion) {
                    run.version = worker->Version();
                    run.versionFailure = worker->VersionFailure();
                    gotVersion = true;
                }
            }
            const size_t index = next++;
            if (index >= cases.size()) return;
            const Case& c = cases[index];
            MakeFolderFor(c.output);
            const EngineReply reply = worker->Run(c, timeoutMs);
            CaseResult result;
            try {
                result = Judge(c, reply, judge);
            } catch (const platform::Exception& e) {
                result.finished = true;
                result.outcome = Outcome::EngineError;
                result.message = e.Message();
            }
            if (!result.finished) return;  // interrupted
            std::lock_guard<std::mutex> guard(lock);
            run.results[index] = std::move(result);
            finished(run.results, index);
        }
    };

    const unsigned count = static_cast<unsigned>(std::min<size_t>(jobs, cases.size()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) threads.emplace_back(thread);
    for (auto& t : threads) t.join();
    CloseHandle(stop);
    run.interrupted = WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
    return run;
}

}  // namespace batch
