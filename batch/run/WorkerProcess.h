#pragma once
// The runner's side of one worker process: starts it, hands it cases and
// watches it. A worker that dies, faults or runs past the time-out is ended
// and reported as such; the caller starts a fresh one for the next case.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "batch/cases/Cases.h"
#include "batch/run/Channel.h"
#include "batch/run/Protocol.h"
#include "platform/base/Handles.h"
#include "platform/base/Process.h"

namespace batch {

struct WorkerStart {
    std::wstring exe;       // this program
    std::wstring identity;  // "Dov"
    wchar_t decimalSeparator = L'.';
    std::wstring dll;      // the engine straight from this DLL; empty: the registered one
    HANDLE job = nullptr;  // the workers end with the runner
    unsigned repeats = 1;  // each case's counted calls (--repeat)
};

class WorkerProcess {
public:
    // Starts a worker and waits for its greeting. `engineFailure` gets the
    // message when the worker cannot create the engine (the worker is then
    // gone); a worker that cannot start at all throws platform::Exception.
    WorkerProcess(const WorkerStart& start, HANDLE cancel);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    bool Ready() const { return ready_; }
    const std::wstring& EngineFailure() const { return engineFailure_; }
    // The worker itself did not come up (it died or never connected), as
    // against an engine it could not create.
    bool DidNotStart() const { return didNotStart_; }
    const std::wstring& Version() const { return version_; }
    const std::wstring& VersionFailure() const { return versionFailure_; }
    const std::wstring& WindowFailure() const { return windowFailure_; }
    bool Alive() const { return alive_; }
    // Whether the process has ended, whatever was last heard from it.
    bool Exited() const { return WaitForSingleObject(process_.Handle(), 0) == WAIT_OBJECT_0; }

    // Hands the worker one more case; it runs the cases in the order given.
    // Finish takes the reply to the oldest one. After a reply other than Done
    // or EngineError the worker is gone, and so are the cases it had not begun.
    void Start(const Case& c);
    // Waits for the reply at most `timeoutMs`, counted from when the worker
    // could begin the case: its handing over or the reply before it. A crash
    // or a time-out carries the time from then on.
    EngineReply Finish(DWORD timeoutMs);

private:
    EngineReply Await(DWORD timeoutMs);
    void End();
    std::wstring DeathReason() const;

    HANDLE cancel_;
    unsigned repeats_;
    platform::Process process_;
    std::unique_ptr<Channel> channel_;
    bool ready_ = false;
    bool alive_ = false;
    std::deque<ULONGLONG> begun_;  // per case handed over, oldest first
    std::wstring engineFailure_;
    bool didNotStart_ = false;
    std::wstring version_;
    std::wstring versionFailure_;
    std::wstring windowFailure_;
};

// Every worker start of a run goes through here. A start can fail for a
// moment (under Wine a new process now and then cannot map its shared user
// data, and CreateProcessW says "Internal error"), so a start that throws and
// a worker that died before its greeting are each tried once more, unless
// `cancel` is set. Throws when the second start throws too; a worker whose
// engine could not be created comes back as it is (not Ready).
std::unique_ptr<WorkerProcess> StartWorker(const WorkerStart& start, HANDLE cancel);

}  // namespace batch
