// RekenBatch: runs folders of cases through an engine as the window programs
// do, compares the outputs with the expected ones and reports. Started with
// --worker it is one of its own worker processes.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/Cases.h"
#include "batch/Console.h"
#include "batch/HtmlReport.h"
#include "batch/Options.h"
#include "batch/Report.h"
#include "batch/RerunState.h"
#include "batch/Scheduler.h"
#include "batch/Selection.h"
#include "batch/TextFile.h"
#include "RekenVersion.h"
#include "batch/Worker.h"
#include "engine/DllEngine.h"
#include "harness/run/RunIdentity.h"
#include "platform/com/ComInit.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/Utf8.h"

namespace {

constexpr int kAllPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::atomic<HANDLE> g_cancel{nullptr};

BOOL WINAPI OnConsoleControl(DWORD type) {
    const HANDLE cancel = g_cancel.load();
    if (cancel && (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT)) {
        SetEvent(cancel);
        return TRUE;
    }
    return FALSE;
}

int UsageError(const std::wstring& message) {
    batch::Err().Write(L"RekenBatch: " + message + L"\nRekenBatch --help shows the usage.\n");
    return kUsage;
}

int Worker(const std::vector<std::wstring>& args) {
    // --worker <identity> --pipe <name> --separator <c>
    if (args.size() < 6) return kUsage;
    const harness::RunIdentity* identity = harness::FindRunIdentity(args[1].c_str());
    if (!identity) return kUsage;
    const wchar_t separator = args[5].empty() ? L'.' : args[5][0];
    const std::wstring dll = args.size() >= 8 && args[6] == L"--dll" ? args[7] : std::wstring();
    return batch::RunWorker(*identity, args[3], separator, dll);
}

// A job that ends every worker with the runner, however the runner ends;
// none where the system will not make one (the workers still end with their
// owners then).
platform::UniqueKernelHandle MakeJob() {
    platform::UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.Reset();
    return job;
}

// Ctrl+C, Ctrl+Break and closing the console set the cancel event for the
// time of the run.
class CancelOnConsoleControl {
public:
    CancelOnConsoleControl() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!event_) throw platform::OSError(L"Cannot watch for Ctrl+C", L"CreateEventW", GetLastError());
        g_cancel = event_.Get();
        if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE))
            throw platform::OSError(L"Cannot watch for Ctrl+C", L"SetConsoleCtrlHandler", GetLastError());
    }
    ~CancelOnConsoleControl() {
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
        g_cancel = nullptr;
    }
    CancelOnConsoleControl(const CancelOnConsoleControl&) = delete;
    CancelOnConsoleControl& operator=(const CancelOnConsoleControl&) = delete;
    HANDLE Event() const { return event_.Get(); }

private:
    platform::UniqueKernelHandle event_;
};

// Nothing the runner starts may keep its standard handles open: a caller (a
// CI job) waits for the end of that output.
void KeepStandardHandlesPrivate() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
}

// Reads the command line and finds the cases. Returns the exit code when the
// program ends here (usage, help, version, nothing to run).
std::optional<int> Prepare(const std::vector<std::wstring>& args, batch::Options& options,
                           const harness::RunIdentity*& identity, std::vector<batch::Case>& cases) {
    try {
        options = batch::ParseOptions(args);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    if (options.help) {
        batch::Out().Write(batch::UsageText());
        return kAllPassed;
    }
    if (options.version) {
        batch::Out().Write(L"RekenBatch " + std::wstring(REKEN_VERSION_WTEXT) + L"\n");
        return kAllPassed;
    }
    identity = harness::FindRunIdentity(options.identity.c_str());
    if (!identity) return UsageError(L"Unknown engine \"" + options.identity + L"\": name Qel, Dov or Zep");

    try {
        cases = batch::FindCases(options.targets, identity->hasHistories, options.outFolder);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    if (cases.empty()) return UsageError(L"No cases found");
    if (!options.dll.empty()) {
        try {
            options.dll = batch::FullPath(options.dll);
            engine::InspectDll(options.dll);
        } catch (const platform::Exception& e) {
            batch::Err().Write(e.Message() + L"\n");
            return kUsage;
        }
    }
    if (options.rerunFailed) {
        try {
            cases = batch::CasesToRerun(options, std::move(cases));
        } catch (const platform::Exception& e) {
            return UsageError(e.Message());
        }
    }
    cases = batch::SelectCases(std::move(cases), options.filters, options.shard, options.shards);
    // A shard of a small run may hold nothing; a filter that matches nothing is a mistake.
    if (cases.empty() && !options.filters.empty() && options.shards == 0)
        return UsageError(L"No case matches the filter");
    return std::nullopt;
}

batch::RunFacts FactsFor(const harness::RunIdentity& identity, const std::wstring& dll) {
    batch::RunFacts facts;
    facts.dll = dll;
    if (!dll.empty()) facts.dllVersion = engine::InspectDll(dll).fileVersion;
    facts.identity = identity.shortName;
    facts.progId = identity.progId;
    facts.decimalSeparator = platform::DecimalSeparator();
    facts.bitness = sizeof(void*) * 8;
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    facts.startTime = text;
    wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(machine, &size)) facts.machine.assign(machine, size);
    return facts;
}

batch::WorkerStart WorkerStartFor(const harness::RunIdentity& identity, wchar_t decimalSeparator,
                                  const std::wstring& dll, HANDLE job) {
    batch::WorkerStart start;
    start.exe = platform::ProgramFileName();
    start.identity = identity.shortName;
    start.decimalSeparator = decimalSeparator;
    start.dll = dll;
    start.job = job;
    return start;
}

batch::JudgeOptions JudgeOptionsFrom(const batch::Options& options) {
    batch::JudgeOptions judge;
    judge.expectedCode = options.expectedCode;
    judge.compare.tolerance = options.tolerance;
    judge.accept = options.accept;
    return judge;
}

// 0 asks for one worker per processor.
unsigned JobCount(unsigned requested) {
    if (requested != 0) return requested;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max<unsigned>(1, info.dwNumberOfProcessors);
}

// Called as each case ends: a console gets one progress line redrawn;
// redirected output gets the case lines, in path order.
std::function<void(const std::vector<batch::CaseResult>&, size_t)> ProgressReporter(
    batch::ConsoleStream& out, const std::vector<batch::Case>& cases) {
    const ULONGLONG began = GetTickCount64();
    return [&out, &cases, began, nextLine = size_t{0}](const std::vector<batch::CaseResult>& results, size_t) mutable {
        if (out.IsConsole()) {
            out.Redraw(batch::ProgressLine(results, static_cast<double>(GetTickCount64() - began) / 1000.0));
            return;
        }
        while (nextLine < results.size() && results[nextLine].finished) {
            out.Write(batch::CaseLine(cases[nextLine], results[nextLine]));
            ++nextLine;
        }
    };
}

// Writes the final report and the JUnit file; returns the exit code.
int ReportRun(const batch::Options& options, const std::vector<batch::Case>& cases, const batch::RunOutcome& run,
              const batch::RunFacts& facts) {
    batch::Out().Write(batch::FinalReport(cases, run.results, facts, run.interrupted, options.durations));
    const batch::Counts n = batch::Count(run.results);
    int code = n.Failed() > 0 || n.unfinished > 0 || run.interrupted ? kFailed : kAllPassed;
    if (!options.junit.empty()) {
        try {
            batch::SaveUtf8File(batch::FullPath(options.junit), batch::JUnitReport(cases, run.results, facts));
        } catch (const platform::Exception& e) {
            batch::Err().Write(L"RekenBatch: " + e.Message() + L"\n");
            code = kFailed;
        }
    }
    if (!options.html.empty()) {
        try {
            batch::SaveUtf8File(batch::FullPath(options.html), batch::HtmlReport(cases, run.results, facts));
        } catch (const platform::Exception& e) {
            batch::Err().Write(L"RekenBatch: " + e.Message() + L"\n");
            code = kFailed;
        }
    }
    try {
        batch::SaveFailedCases(options, cases, run.results);
    } catch (const platform::Exception& e) {
        batch::Err().Write(L"RekenBatch: " + e.Message() + L"\n");
    }
    return code;
}

int Runner(const std::vector<std::wstring>& args) {
    KeepStandardHandlesPrivate();
    batch::Options options;
    const harness::RunIdentity* identity = nullptr;
    std::vector<batch::Case> cases;
    if (const std::optional<int> early = Prepare(args, options, identity, cases)) return *early;

    platform::LoadFormatSettings();
    batch::RunFacts facts = FactsFor(*identity, options.dll);

    const CancelOnConsoleControl cancel;
    platform::UniqueKernelHandle job = MakeJob();

    const batch::WorkerStart start = WorkerStartFor(*identity, facts.decimalSeparator, options.dll, job.Get());
    const batch::JudgeOptions judge = JudgeOptionsFrom(options);
    const double timeoutMs = std::min(options.timeoutSeconds * 1000.0, 4.0e9);
    const unsigned jobs = JobCount(options.jobs);

    batch::ConsoleStream& out = batch::Out();
    const auto finished = ProgressReporter(out, cases);
    platform::ComInit com;
    const ULONGLONG began = GetTickCount64();
    const batch::RunOutcome run = batch::RunCases(cases, jobs, start, static_cast<DWORD>(std::max(1.0, timeoutMs)),
                                                  judge, cancel.Event(), finished);
    job.Reset();  // ends any worker still alive
    out.ClearLine();
    if (!run.engineFailure.empty()) {
        batch::Err().Write(run.engineFailure + L"\n");
        return kUsage;
    }
    facts.version = run.versionFailure.empty() ? run.version : run.versionFailure;
    facts.windowFailure = run.windowFailure;
    facts.runMilliseconds = GetTickCount64() - began;
    return ReportRun(options, cases, run, facts);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        std::vector<std::wstring> args(argv + 1, argv + argc);
        if (!args.empty() && args[0] == L"--worker") return Worker(args);
        return Runner(args);
    } catch (const platform::Exception& e) {
        batch::Err().Write(L"RekenBatch: " + platform::DescribeWithCauses(e) + L"\n");
    } catch (const std::exception& e) {
        batch::Err().Write(L"RekenBatch: " + platform::FromUtf8(e.what()) + L"\n");
    }
    return kUsage;
}
