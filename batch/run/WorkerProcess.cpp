#include "batch/run/WorkerProcess.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/Exception.h"

namespace batch {
namespace {

std::wstring FreshPipeName() {
    static LONG counter = 0;
    wchar_t name[96];
    std::swprintf(name, 96, L"\\\\.\\pipe\\RekenBatch-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    return name;
}

std::wstring Hex(DWORD value) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lX", value);
    return text;
}

platform::UniqueFileHandle CreateWorkerPipe(const std::wstring& name) {
    platform::UniqueFileHandle server(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
    if (!server) throw platform::OSError(L"Cannot create a pipe for a worker", L"CreateNamedPipeW", GetLastError());
    return server;
}

// Lets a pending connect end before its OVERLAPPED goes.
void AbandonConnect(HANDLE server, OVERLAPPED& connect) {
    if (!CancelIo(server)) return;
    DWORD n = 0;
    GetOverlappedResult(server, &connect, &n, TRUE);
}

// Throws platform::EOSError when the process cannot be started.
platform::Process LaunchWorker(const WorkerStart& start, const std::wstring& pipeName) {
    platform::ProcessStart p;
    p.exe = start.exe;
    p.args = EncodeWorkerArguments({start.identity, pipeName, start.decimalSeparator, start.dll});
    p.stdHandles = true;  // none: the engine's own writes go nowhere
    // A group of its own: Ctrl+C goes to the runner only, which ends the workers.
    p.flags = CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
    return platform::Process(p);
}

// Starts the worker and waits until it has opened the pipe; false when it
// did not. The worker opens the pipe by its name and inherits nothing: no
// handle of the runner's (its output above all, which a caller waits on) may
// live on in a worker or in anything a worker starts.
bool StartConnected(const WorkerStart& start, const std::wstring& pipeName, HANDLE server, platform::Process& process) {
    const platform::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) throw platform::OSError(L"Cannot start a worker", L"CreateEventW", GetLastError());
    OVERLAPPED connect{};
    connect.hEvent = event.Get();
    bool connected = false, waiting = false;
    if (ConnectNamedPipe(server, &connect) || GetLastError() == ERROR_PIPE_CONNECTED)
        connected = true;
    else
        waiting = GetLastError() == ERROR_IO_PENDING;
    try {
        process = LaunchWorker(start, pipeName);
    } catch (const platform::EOSError& e) {
        if (waiting) AbandonConnect(server, connect);
        throw platform::OSError(L"Cannot start a worker", L"CreateProcessW", e.ErrorCode());
    }
    if (waiting) {
        HANDLE both[] = {connect.hEvent, process.Handle()};
        connected = WaitForMultipleObjects(2, both, FALSE, 120000) == WAIT_OBJECT_0;
        if (!connected) AbandonConnect(server, connect);
    }
    return connected;
}

}  // namespace

WorkerProcess::WorkerProcess(const WorkerStart& start, HANDLE cancel) : cancel_(cancel), repeats_(start.repeats) {
    const std::wstring name = FreshPipeName();
    platform::UniqueFileHandle pipe = CreateWorkerPipe(name);
    const HANDLE server = pipe.Get();
    channel_ = std::make_unique<Channel>(std::move(pipe));
    const bool connected = StartConnected(start, name, server, process_);
    alive_ = true;
    // Where jobs do not nest (a runner inside a job on Windows 7) the worker
    // stays outside the job, which is borne: it still ends with this object,
    // and only a runner that is killed outright leaves it behind.
    if (start.job && !AssignProcessToJobObject(start.job, process_.Handle())) {
        // borne, as said above
    }
    if (!connected) {
        End();
        engineFailure_ = L"The worker did not start: " + DeathReason();
        didNotStart_ = true;
        return;
    }

    Message greeting;
    DWORD which = 0;
    const Channel::Got got = channel_->Receive(greeting, 120000, {process_.Handle(), cancel_}, &which, false);
    const std::optional<Hello> hello = got == Channel::Got::Message ? DecodeHello(greeting) : std::nullopt;
    const std::optional<std::wstring> noEngine = got == Channel::Got::Message ? DecodeNoEngine(greeting) : std::nullopt;
    if (hello) {
        ready_ = true;
        version_ = hello->version;
        versionFailure_ = hello->versionFailure;
        windowFailure_ = hello->windowFailure;
    } else if (noEngine) {
        engineFailure_ = *noEngine;
        End();
    } else if (got == Channel::Got::Signalled && which == 1) {
        End();
    } else {
        End();
        engineFailure_ = L"The worker did not start: " + DeathReason();
        didNotStart_ = true;
    }
}

WorkerProcess::~WorkerProcess() {
    // Closing the pipe lets a waiting worker end by itself; one that does not is ended.
    channel_.reset();
    if (!process_) return;
    if (alive_ && WaitForSingleObject(process_.Handle(), 5000) == WAIT_TIMEOUT) TerminateProcess(process_.Handle(), 1);
    WaitForSingleObject(process_.Handle(), 5000);
}

void WorkerProcess::End() {
    if (!alive_) return;
    TerminateProcess(process_.Handle(), 1);
    WaitForSingleObject(process_.Handle(), 5000);
    alive_ = false;
}

std::wstring WorkerProcess::DeathReason() const {
    DWORD code = 0;
    if (WaitForSingleObject(process_.Handle(), 2000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_.Handle(), &code))
        return L"engine crashed";
    return L"engine crashed (exit code " + (code >= 0x80000000UL ? L"0x" + Hex(code) : std::to_wstring(code)) + L")";
}

void WorkerProcess::Start(const Case& c) {
    begun_.push_back(GetTickCount64());
    try {
        channel_->Send(EncodeRun({c.input, c.hist1, c.hist2, c.output, repeats_}));
    } catch (const platform::Exception&) {
        // The worker is gone; what it said before it went is still to be read.
    }
}

EngineReply WorkerProcess::Finish(DWORD timeoutMs) {
    EngineReply reply = Await(timeoutMs);
    if (!begun_.empty()) begun_.pop_front();
    if (!alive_)
        begun_.clear();
    else if (!begun_.empty())
        begun_.front() = GetTickCount64();  // the worker goes straight on with it
    return reply;
}

EngineReply WorkerProcess::Await(DWORD timeoutMs) {
    EngineReply reply;
    if (begun_.empty()) {
        reply.kind = EngineReply::Kind::Crashed;
        reply.message = DeathReason();
        End();
        return reply;
    }
    const ULONGLONG spent = GetTickCount64() - begun_.front();
    const DWORD left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
    Message answer;
    DWORD which = 0;
    const Channel::Got got = channel_->Receive(answer, left, {cancel_}, &which, false);
    const std::uint64_t since = GetTickCount64() - begun_.front();
    if (got == Channel::Got::Message) {
        if (const std::optional<EngineReply> decoded = DecodeReply(answer)) {
            // A fault ends the worker: its engine is not to be trusted any more.
            if (decoded->kind == EngineReply::Kind::Crashed) End();
            return *decoded;
        }
    }
    reply.elapsedMilliseconds = since;
    if (got == Channel::Got::TimedOut) {
        reply.kind = EngineReply::Kind::TimedOut;
        wchar_t seconds[32];
        std::swprintf(seconds, 32, L"%g", timeoutMs / 1000.0);
        reply.message = L"time-out after " + std::wstring(seconds) + L" s";
        End();
        return reply;
    }
    if (got == Channel::Got::Signalled) {
        reply.kind = EngineReply::Kind::Cancelled;
        End();
        return reply;
    }
    reply.kind = EngineReply::Kind::Crashed;
    reply.message = DeathReason();
    End();
    if (WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0) reply.kind = EngineReply::Kind::Cancelled;
    return reply;
}

std::unique_ptr<WorkerProcess> StartWorker(const WorkerStart& start, HANDLE cancel) {
    const auto cancelled = [cancel](DWORD waitMs) {
        if (cancel) return WaitForSingleObject(cancel, waitMs) != WAIT_TIMEOUT;
        Sleep(waitMs);
        return false;
    };
    std::unique_ptr<WorkerProcess> worker;
    try {
        worker = std::make_unique<WorkerProcess>(start, cancel);
    } catch (const platform::Exception&) {
        if (cancelled(500)) throw;
        return std::make_unique<WorkerProcess>(start, cancel);
    }
    if (worker->Ready() || !worker->DidNotStart() || cancelled(0)) return worker;
    try {
        auto again = std::make_unique<WorkerProcess>(start, cancel);
        if (again->Ready() || !again->DidNotStart()) return again;
    } catch (const platform::Exception&) {
        // the first failure is the one reported
    }
    return worker;
}

}  // namespace batch
