// RekenBatch: runs folders of cases through an engine as the window programs
// do, compares the outputs with the expected ones and reports. Started with
// --worker it is one of its own worker processes.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/Cases.h"
#include "batch/Console.h"
#include "batch/EngineIdentity.h"
#include "batch/HtmlReport.h"
#include "batch/Options.h"
#include "batch/PairReport.h"
#include "batch/Pairs.h"
#include "batch/Report.h"
#include "batch/RerunState.h"
#include "batch/Scheduler.h"
#include "batch/Selection.h"
#include "batch/TextFile.h"
#include "RekenVersion.h"
#include "batch/Worker.h"
#include "batch/WorkerProcess.h"
#include "batch/WrittenFiles.h"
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

// What the command line asks for.
struct Plan {
    batch::Options options;
    const harness::RunIdentity* identity = nullptr;
    std::vector<batch::Case> cases;        // with the outputs of the engine, or of engine A
    std::vector<batch::Case> casesB;       // --against: the same cases with engine B's outputs
    std::wstring dllB;                     // --against: B's DLL; empty: the registered engine
    std::wstring dllVersion, dllBVersion;  // read once, for the reports and the rerun state
    std::vector<std::wstring> found;       // the names of every case of the folders
    std::wstring statePath;                // the rerun state; empty: none kept
    batch::StateOwner owner;               // whose results the state holds
};

// Checks an engine DLL before anything runs; false (the reason written) when it cannot be one.
bool CheckDll(std::wstring& dll, std::wstring& version) {
    try {
        dll = batch::FullPath(dll);
        version = engine::InspectDll(dll).fileVersion;  // once, for the report and the rerun state
        return true;
    } catch (const platform::Exception& e) {
        batch::Err().Write(e.Message() + L"\n");
        return false;
    }
}

// The run's arguments as full paths, sorted: the same folders named otherwise are the same.
std::wstring FoldersText(const batch::Options& options) {
    std::vector<std::wstring> targets;
    for (const std::wstring& t : options.targets) targets.push_back(batch::FullPath(t));
    std::sort(targets.begin(), targets.end());
    std::wstring text;
    for (const std::wstring& t : targets) text += (text.empty() ? L"" : L"\t") + t;
    return text;
}

batch::StateOwner OwnerOf(const Plan& plan) {
    const std::wstring progId = plan.identity->progId;
    batch::StateOwner owner;
    owner.engine = plan.options.dll.empty() ? batch::RegisteredEngineText(progId)
                                            : batch::DllEngineText(progId, plan.options.dll, plan.dllVersion);
    if (!plan.options.against.empty())
        owner.against = plan.dllB.empty() ? batch::RegisteredEngineText(progId)
                                          : batch::DllEngineText(progId, plan.dllB, plan.dllBVersion);
    owner.folders = FoldersText(plan.options);
    return owner;
}

std::vector<std::wstring> NamesOf(const std::vector<batch::Case>& cases) {
    std::vector<std::wstring> names;
    for (const batch::Case& c : cases) names.push_back(c.name);
    return names;
}

template <typename T>
std::vector<T> Keep(std::vector<T> items, const std::vector<bool>& take) {
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!take[i]) continue;
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
    return items;
}

// Narrows the selected cases to those a rerun takes, saying why where the
// state does not tell. Returns the exit code when nothing is left to run.
std::optional<int> NarrowToRerun(Plan& plan) {
    const batch::RerunState state = batch::LoadState(plan.statePath);
    const batch::RerunChoice choice = batch::ChooseRerun(state, plan.owner, plan.found, NamesOf(plan.cases));
    batch::ConsoleStream& err = batch::Err();
    if (choice.otherEngines)
        err.Write(L"RekenBatch: the rerun state is of another engine: " + batch::OwnerText(state.owner) + L"; now " +
                  batch::OwnerText(plan.owner) + L": every selected case runs\n");
    else if (choice.otherFolders)
        err.Write(L"RekenBatch: the rerun state is of other folders (" + state.owner.folders +
                  L"): every selected case runs\n");
    if (!choice.missing.empty()) {
        std::wstring names;
        for (size_t i = 0; i < choice.missing.size() && i < 10; ++i) names += (i ? L", " : L"") + choice.missing[i];
        if (choice.missing.size() > 10) names += L", ...";
        err.Write(L"RekenBatch: the rerun state names " + std::to_wstring(choice.missing.size()) +
                  (choice.missing.size() == 1 ? L" case" : L" cases") + L" to rerun that no longer exist: " + names +
                  L"\n");
    }
    const size_t selected = plan.cases.size();
    plan.cases = Keep(std::move(plan.cases), choice.take);
    if (!plan.casesB.empty()) plan.casesB = Keep(std::move(plan.casesB), choice.take);
    if (!plan.cases.empty()) return std::nullopt;
    const std::wstring passed = L" in the last run (" + plan.statePath + L")";
    batch::Out().Write(L"Nothing to rerun: " +
                       (selected == 0   ? std::wstring(L"no case is selected")
                        : selected == 1 ? L"the selected case passed" + passed
                                        : L"all " + std::to_wstring(selected) + L" selected cases passed" + passed) +
                       L"\n");
    return kAllPassed;
}

// Reads the command line and finds the cases. Returns the exit code when the
// program ends here (usage, help, version, nothing to run).
std::optional<int> Prepare(const std::vector<std::wstring>& args, Plan& plan) {
    batch::Options& options = plan.options;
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
    plan.identity = harness::FindRunIdentity(options.identity.c_str());
    if (!plan.identity) return UsageError(L"Unknown engine \"" + options.identity + L"\": name Qel, Dov or Zep");

    const bool two = !options.against.empty();
    try {
        const bool histories = plan.identity->hasHistories;
        const std::wstring out = two ? batch::FullPath(options.outFolder) : options.outFolder;
        std::vector<batch::Case> found = batch::FindCases(options.targets, histories, two ? out + L"\\A" : out);
        if (found.empty()) return UsageError(L"No cases found");
        std::vector<batch::Case> foundB;
        if (two) foundB = batch::FindCases(options.targets, histories, out + L"\\B");
        // Every case found, run or not: a filtered case's files are the user's all the same.
        batch::CheckWrittenFiles(options, found, foundB);
        if (!options.dll.empty() && !CheckDll(options.dll, plan.dllVersion)) return kUsage;
        plan.dllB = two && !batch::AgainstRegistered(options) ? options.against : std::wstring();
        if (!plan.dllB.empty() && !CheckDll(plan.dllB, plan.dllBVersion)) return kUsage;
        plan.statePath = batch::StateFilePath(options);
        if (options.rerunFailed && plan.statePath.empty())
            return UsageError(L"--rerun-failed needs the --out folder or the --junit file of the run");
        if (!plan.statePath.empty()) plan.owner = OwnerOf(plan);
        plan.found = NamesOf(found);
        plan.cases = batch::SelectCases(std::move(found), options.filters, options.shard, options.shards);
        if (two) plan.casesB = batch::SelectCases(std::move(foundB), options.filters, options.shard, options.shards);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    // A shard of a small run may hold nothing; a filter that matches nothing is a mistake.
    if (plan.cases.empty() && !options.filters.empty() && options.shards == 0)
        return UsageError(L"No case matches the filter");
    try {
        if (options.rerunFailed)
            if (const std::optional<int> done = NarrowToRerun(plan)) return done;
        batch::MakeOutputFolders(plan.cases);
        batch::MakeOutputFolders(plan.casesB);
    } catch (const platform::Exception& e) {
        return UsageError(e.Message());
    }
    return std::nullopt;
}

batch::RunFacts FactsFor(const harness::RunIdentity& identity, const std::wstring& dll,
                         const std::wstring& dllVersion) {
    batch::RunFacts facts;
    facts.dll = dll;
    facts.dllVersion = dllVersion;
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

using Finished = std::function<void(const std::vector<batch::CaseResult>&, size_t)>;

// Called as each case ends: a console gets one progress line redrawn;
// redirected output gets the case lines, in path order, up to the first case
// still running (`written` counts them). A pass of two engines (`pass`: "A"
// or "B") shows only its progress: its lines come with the pairs.
Finished ProgressReporter(batch::ConsoleStream& out, const std::vector<batch::Case>& cases, size_t* written,
                          const std::wstring& pass = std::wstring()) {
    const ULONGLONG began = GetTickCount64();
    return [&out, &cases, pass, began, written](const std::vector<batch::CaseResult>& results, size_t) {
        if (out.IsConsole()) {
            const double seconds = static_cast<double>(GetTickCount64() - began) / 1000.0;
            out.Redraw((pass.empty() ? L"" : pass + L"  ") + batch::ProgressLine(results, seconds));
            return;
        }
        while (written && *written < results.size() && results[*written].finished) {
            out.Write(batch::CaseLine(cases[*written], results[*written]));
            ++*written;
        }
    };
}

// Writes a report file; false (the reason written) when it cannot.
bool SaveReport(const std::wstring& path, const std::wstring& text) {
    try {
        batch::SaveUtf8File(batch::FullPath(path), text);
        return true;
    } catch (const platform::Exception& e) {
        batch::Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return false;
    }
}

// Keeps what --rerun-failed takes next time: the cases of this run in place
// of their earlier entries; a failure to is only said.
void KeepRerunState(const Plan& plan, const std::vector<batch::CaseVerdict>& verdicts) {
    if (plan.statePath.empty()) return;
    try {
        batch::SaveState(plan.statePath, plan.owner, plan.found, verdicts);
    } catch (const platform::Exception& e) {
        batch::Err().Write(L"RekenBatch: " + e.Message() + L"\n");
    }
}

// Writes the final report and the JUnit file; returns the exit code.
int ReportRun(const Plan& plan, const batch::RunOutcome& run, const batch::RunFacts& facts) {
    const batch::Options& options = plan.options;
    const std::vector<batch::Case>& cases = plan.cases;
    batch::Out().Write(batch::FinalReport(cases, run.results, facts, run.interrupted, options.durations));
    const batch::Counts n = batch::Count(run.results);
    int code = n.Failed() > 0 || n.Unfinished() > 0 || run.interrupted ? kFailed : kAllPassed;
    if (!options.junit.empty() && !SaveReport(options.junit, batch::JUnitReport(cases, run.results, facts)))
        code = kFailed;
    if (!options.html.empty() && !SaveReport(options.html, batch::HtmlReport(cases, run.results, facts)))
        code = kFailed;
    KeepRerunState(plan, batch::Verdicts(cases, run.results));
    return code;
}

// The same for two engines: every case is listed with its pair outcome.
int ReportPairs(const Plan& plan, const std::vector<batch::PairResult>& pairs, const batch::RunFacts& a,
                const batch::RunFacts& b, bool interrupted) {
    const batch::Options& options = plan.options;
    batch::ConsoleStream& out = batch::Out();
    if (!out.IsConsole())
        for (size_t i = 0; i < pairs.size(); ++i) out.Write(batch::PairLine(plan.cases[i], pairs[i]));
    out.Write(batch::PairFinalReport(plan.cases, pairs, a, b, interrupted, options.durations));
    int code = batch::CountPairs(pairs).NotSame() > 0 || interrupted ? kFailed : kAllPassed;
    if (!options.junit.empty() && !SaveReport(options.junit, batch::PairJUnitReport(plan.cases, pairs, a, b)))
        code = kFailed;
    if (!options.html.empty() &&
        !SaveReport(options.html, batch::HtmlAgainstReport(plan.cases, pairs, a, b, plan.casesB)))
        code = kFailed;
    // What was not the same is what a rerun takes.
    KeepRerunState(plan, batch::Verdicts(plan.cases, pairs));
    return code;
}

// What every run needs while its workers are about.
struct RunSetting {
    const CancelOnConsoleControl& cancel;
    HANDLE job;
    batch::JudgeOptions judge;
    DWORD timeoutMs;
    unsigned jobs;
};

RunSetting SettingFor(const batch::Options& options, const CancelOnConsoleControl& cancel, HANDLE job) {
    const double timeoutMs = std::min(options.timeoutSeconds * 1000.0, 4.0e9);
    return {cancel, job, JudgeOptionsFrom(options), static_cast<DWORD>(std::max(1.0, timeoutMs)),
            JobCount(options.jobs)};
}

// The cases through one engine's workers, the first of them `ready` when given.
batch::RunOutcome Pass(const RunSetting& setting, const std::vector<batch::Case>& cases, const batch::RunFacts& facts,
                       const harness::RunIdentity& identity, const Finished& finished,
                       std::unique_ptr<batch::WorkerProcess> ready = nullptr) {
    const batch::WorkerStart start = WorkerStartFor(identity, facts.decimalSeparator, facts.dll, setting.job);
    return batch::RunCases(cases, setting.jobs, start, setting.timeoutMs, setting.judge, setting.cancel.Event(),
                           finished, std::move(ready));
}

// A worker of the engine, once it has greeted; none when the engine cannot be
// created (`failure` says why) or Ctrl+C came first (`failure` stays empty).
std::unique_ptr<batch::WorkerProcess> GreetedWorker(const RunSetting& setting, const harness::RunIdentity& identity,
                                                    const batch::RunFacts& facts, std::wstring& failure) {
    const batch::WorkerStart start = WorkerStartFor(identity, facts.decimalSeparator, facts.dll, setting.job);
    try {
        auto worker = std::make_unique<batch::WorkerProcess>(start, setting.cancel.Event());
        if (worker->Ready()) return worker;
        failure = worker->EngineFailure();
    } catch (const platform::Exception& e) {
        failure = e.Message();
    }
    return nullptr;
}

void TakeEngineFacts(const batch::RunOutcome& run, batch::RunFacts& facts) {
    facts.version = run.versionFailure.empty() ? run.version : run.versionFailure;
    facts.windowFailure = run.windowFailure;
}

int RunOneEngine(const Plan& plan, const RunSetting& setting) {
    batch::RunFacts facts = FactsFor(*plan.identity, plan.options.dll, plan.dllVersion);
    batch::ConsoleStream& out = batch::Out();
    const ULONGLONG began = GetTickCount64();
    size_t written = 0;
    const batch::RunOutcome run =
        Pass(setting, plan.cases, facts, *plan.identity, ProgressReporter(out, plan.cases, &written));
    out.ClearLine();
    if (!run.engineFailure.empty()) {
        batch::Err().Write(run.engineFailure + L"\n");
        return kUsage;
    }
    // After Ctrl+C, the cases that finished behind one that did not.
    if (!out.IsConsole())
        for (size_t i = written; i < plan.cases.size(); ++i)
            if (run.results[i].finished) out.Write(batch::CaseLine(plan.cases[i], run.results[i]));
    TakeEngineFacts(run, facts);
    facts.runMilliseconds = GetTickCount64() - began;
    return ReportRun(plan, run, facts);
}

// Engine A takes every case, then engine B, each in workers of its own. A
// worker of each greets first, so that an engine that cannot be created ends
// the run before any case; each then takes its engine's first cases.
int RunTwoEngines(const Plan& plan, const RunSetting& setting) {
    batch::RunFacts a = FactsFor(*plan.identity, plan.options.dll, plan.dllVersion),
                    b = FactsFor(*plan.identity, plan.dllB, plan.dllBVersion);
    batch::ConsoleStream& out = batch::Out();
    const ULONGLONG began = GetTickCount64();
    std::unique_ptr<batch::WorkerProcess> readyA, readyB;
    if (!plan.cases.empty()) {
        std::wstring failure;
        readyA = GreetedWorker(setting, *plan.identity, a, failure);
        if (!failure.empty()) {
            batch::Err().Write(L"Engine A: " + failure + L"\n");
            return kUsage;
        }
        readyB = GreetedWorker(setting, *plan.identity, b, failure);
        if (!failure.empty()) {
            batch::Err().Write(L"Engine B: " + failure + L"\n");
            return kUsage;
        }
    }
    const batch::RunOutcome runA = Pass(setting, plan.cases, a, *plan.identity,
                                        ProgressReporter(out, plan.cases, nullptr, L"A"), std::move(readyA));
    out.ClearLine();
    if (!runA.engineFailure.empty()) {
        batch::Err().Write(L"Engine A: " + runA.engineFailure + L"\n");
        return kUsage;
    }
    batch::RunOutcome runB;
    if (runA.interrupted) {
        runB.results.resize(plan.casesB.size());
        runB.interrupted = true;
    } else {
        runB = Pass(setting, plan.casesB, b, *plan.identity, ProgressReporter(out, plan.casesB, nullptr, L"B"),
                    std::move(readyB));
        out.ClearLine();
        if (!runB.engineFailure.empty()) {
            batch::Err().Write(L"Engine B: " + runB.engineFailure + L"\n");
            return kUsage;
        }
    }
    TakeEngineFacts(runA, a);
    TakeEngineFacts(runB, b);
    a.runMilliseconds = b.runMilliseconds = GetTickCount64() - began;
    const std::vector<batch::PairResult> pairs =
        batch::PairUp(plan.cases, plan.casesB, runA.results, runB.results, setting.judge.compare);
    return ReportPairs(plan, pairs, a, b, runA.interrupted || runB.interrupted);
}

int Runner(const std::vector<std::wstring>& args) {
    KeepStandardHandlesPrivate();
    Plan plan;
    if (const std::optional<int> early = Prepare(args, plan)) return *early;

    platform::LoadFormatSettings();
    const CancelOnConsoleControl cancel;
    platform::UniqueKernelHandle job = MakeJob();  // closing it ends any worker still alive
    const RunSetting setting = SettingFor(plan.options, cancel, job.Get());
    platform::ComInit com;
    return plan.options.against.empty() ? RunOneEngine(plan, setting) : RunTwoEngines(plan, setting);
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
