#include "batch/Runs.h"

#include <cstdint>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/judge/Pairs.h"
#include "batch/judge/Speed.h"
#include "batch/judge/Verdicts.h"
#include "batch/report/Console.h"
#include "batch/report/HtmlReport.h"
#include "batch/report/PairReport.h"
#include "batch/report/Progress.h"
#include "batch/report/Report.h"
#include "batch/report/ResultsFile.h"
#include "batch/report/TimesFile.h"
#include "batch/run/PairJudge.h"
#include "batch/run/Session.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/TextFile.h"

namespace batch {
namespace {

RunFacts FactsFor(const Plan& plan, const std::wstring& dll, const std::wstring& dllVersion, unsigned bits) {
    const harness::RunIdentity& identity = *plan.identity;
    RunFacts facts;
    facts.shard = plan.options.shard;
    facts.shards = plan.options.shards;
    facts.dll = dll;
    facts.dllVersion = dllVersion;
    facts.identity = identity.shortName;
    facts.progId = identity.progId;
    facts.decimalSeparator = platform::DecimalSeparator();
    facts.bitness = bits;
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

void TakeEngineFacts(const RunOutcome& run, RunFacts& facts) {
    facts.version = run.versionFailure.empty() ? run.version : run.versionFailure;
    facts.windowFailure = run.windowFailure;
}

SessionSetting SettingFor(const Plan& plan, HANDLE cancel, HANDLE job) {
    SessionSetting setting;
    setting.identity = plan.identity->shortName;
    setting.decimalSeparator = platform::DecimalSeparator();
    setting.judge.expectedCode = plan.options.expectedCode;
    setting.judge.compare.tolerance = plan.options.tolerance;
    setting.judge.accept = plan.options.accept;
    // --timeout is per call: with repeats a case makes them and one not counted.
    setting.repeats = plan.options.repeats;
    const unsigned calls = setting.repeats > 1 ? setting.repeats + 1 : 1;
    setting.timeoutMs = TimeoutMilliseconds(plan.options.timeoutSeconds * calls);
    setting.jobs = JobCount(plan.options.jobs);
    setting.cancel = cancel;
    setting.job = job;
    return setting;
}

// Writes a report file; false (the reason written) when it cannot.
bool SaveReport(const std::wstring& path, const std::wstring& text) {
    try {
        platform::SaveUtf8File(FullPath(path), text);
        return true;
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return false;
    }
}

// Keeps what --rerun-failed takes next time: the cases of this run in place
// of their earlier entries; a failure to is only said.
void KeepRerunState(const Plan& plan, const std::vector<CaseVerdict>& verdicts) {
    if (plan.statePath.empty()) return;
    try {
        SaveState(plan.statePath, plan.owner, plan.found, verdicts);
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
    }
}

// Writes the --results file; false (the reason written) when it cannot.
bool SaveResults(const Plan& plan, RunResults& results) {
    if (plan.options.results.empty()) return true;
    results.run = plan.runText;
    results.found = plan.found.size();
    results.repeats = plan.options.repeats;
    results.maxSlowdown = plan.options.maxSlowdown;
    return SaveReport(plan.options.results, ResultsText(results));
}

std::wstring EngineName(const RunFacts& f) {
    return f.progId + L" " + f.version + (f.dll.empty() ? L" (registered)" : L" from " + f.dll + L" " + f.dllVersion);
}

// --save-times: this engine's calls per case; false (the reason written) when
// the file cannot be written. An interrupted run's times are no suite's: the
// file stays as it was.
bool SaveTimes(const Plan& plan, const std::vector<CaseResult>& results, const RunFacts& facts, bool interrupted) {
    if (plan.options.saveTimes.empty()) return true;
    if (interrupted) {
        Err().Write(L"RekenBatch: --save-times " + FullPath(plan.options.saveTimes) +
                    L" not written: the run was interrupted (an earlier file stays as it was)\n");
        return false;
    }
    StoredTimes times;
    times.progId = facts.progId;
    times.engine = EngineName(facts);
    times.machine = facts.machine;
    times.bitness = facts.bitness;
    times.repeats = plan.options.repeats;
    times.startTime = facts.startTime;
    for (size_t i = 0; i < plan.cases.size(); ++i) {
        if (results[i].microseconds.empty()) continue;
        times.names.push_back(plan.cases[i].name);
        times.byName[plan.cases[i].name] = results[i].microseconds;
    }
    return SaveReport(plan.options.saveTimes, StoredTimesText(times));
}

// --baseline: this run's times (B) against the kept ones (A), said before the
// closing report, whose last line has the gate's verdict.
SuiteSpeed CompareWithBaseline(const Plan& plan, const std::vector<CaseResult>& results, const RunFacts& facts) {
    const StoredTimes& base = *plan.baseline;
    const auto kept = TimesByKey(base);
    std::vector<std::vector<std::uint64_t>> timesA, timesB;
    for (size_t i = 0; i < plan.cases.size(); ++i) {
        const auto found = kept.find(TimesKey(plan.cases[i].name));
        timesA.push_back(found == kept.end() ? std::vector<std::uint64_t>() : *found->second);
        timesB.push_back(results[i].microseconds);
    }
    SuiteSpeed speed = CompareSpeed(timesA, timesB, plan.options.maxSlowdown);
    speed.repeats = plan.options.repeats;
    speed.baseline = true;
    std::wstring text = L"\nBaseline (A): " + base.engine + L", " + base.machine + L", " +
                        std::to_wstring(base.bitness) + L"-bit, " + base.startTime + L"\n";
    std::wstring other;
    if (base.machine != facts.machine) other = L"on another machine (" + base.machine + L")";
    if (base.bitness != facts.bitness)
        other +=
            (other.empty() ? L"" : L" and ") + std::wstring(L"in a ") + std::to_wstring(base.bitness) + L"-bit process";
    if (!other.empty()) text += L"The baseline ran " + other + L": a weaker comparison than two engines side by side\n";
    Out().Write(text + SpeedSection(plan.cases, speed));
    return speed;
}

int RunOne(const Plan& plan, const SessionSetting& setting) {
    RunFacts facts = FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits);
    ConsoleStream& out = Out();
    const ULONGLONG began = GetTickCount64();
    size_t written = 0;
    RunOutcome run;
    {
        LiveProgress live(out, plan.cases);
        SessionSetting watched = setting;
        watched.started = [&live](bool, size_t index) { live.Started(index); };
        run = RunOneEngine(watched, {plan.options.dll, plan.worker}, plan.cases,
                           ProgressReporter(out, plan.cases, &written, live));
    }
    out.ClearLine();
    if (!run.engineFailure.empty()) {
        Err().Write(run.engineFailure + L"\n");
        return kUsage;
    }
    // After Ctrl+C, the cases that finished behind one that did not.
    if (!out.IsConsole())
        for (size_t i = written; i < plan.cases.size(); ++i)
            if (run.results[i].finished) out.Write(CaseLine(plan.cases[i], run.results[i]));
    TakeEngineFacts(run, facts);
    facts.runMilliseconds = GetTickCount64() - began;

    RunResults results;
    results.cases = plan.cases;
    results.results = run.results;
    results.a = facts;
    results.interrupted = run.interrupted;
    bool saved = SaveResults(plan, results);
    saved = SaveTimes(plan, run.results, facts, run.interrupted) && saved;
    std::optional<SuiteSpeed> speed;
    if (plan.baseline) speed = CompareWithBaseline(plan, run.results, facts);
    const int code =
        ReportOneEngine(plan.options, plan.cases, run.results, facts, run.interrupted, speed ? &*speed : nullptr);
    KeepRerunState(plan, Verdicts(plan.cases, run.results));
    return saved ? code : kFailed;
}

// Every case is listed with its pair outcome once both engines are done.
int RunTwo(const Plan& plan, const SessionSetting& setting) {
    RunFacts a = FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits),
             b = FactsFor(plan, plan.dllB, plan.dllBVersion, plan.bitsB);
    ConsoleStream& out = Out();
    const ULONGLONG began = GetTickCount64();
    // The two engines' passes run at once: one console line between them,
    // counting pairs. A case's pair is compared as soon as both engines have
    // answered it.
    std::optional<LiveProgress> live(std::in_place, out, plan.cases, true);
    std::mutex counting;
    size_t same = 0, notSame = 0;
    PairJudge judge(plan.cases, plan.casesB, setting.judge.compare, [&](size_t, const PairResult& pair) {
        std::lock_guard<std::mutex> guard(counting);
        ++(pair.outcome == PairOutcome::Same ? same : notSame);
        live->Show(PairProgressCounts(same, notSame, plan.cases.size()), same + notSame, plan.cases.size());
    });
    auto shown = [&judge, &live](bool sideB) {
        return [&judge, &live, sideB](const std::vector<CaseResult>& results, size_t i) {
            judge.Answered(sideB, i, results[i]);
            live->Ended(i, sideB);
        };
    };
    SessionSetting watched = setting;
    watched.started = [&live](bool sideB, size_t index) { live->Started(index, sideB); };
    const TwoEngineRuns runs = RunTwoEngines(watched, {plan.options.dll, plan.worker}, plan.cases, shown(false),
                                             {plan.dllB, plan.workerB}, plan.casesB, shown(true));
    // The judge draws no more once it has finished; then the line goes.
    const std::vector<PairResult> pairs = judge.Finish();
    live.reset();
    out.ClearLine();
    if (!runs.engineFailure.empty()) {
        Err().Write(runs.engineFailure + L"\n");
        return kUsage;
    }
    TakeEngineFacts(runs.a, a);
    TakeEngineFacts(runs.b, b);
    a.runMilliseconds = b.runMilliseconds = GetTickCount64() - began;
    const bool interrupted = runs.a.interrupted || runs.b.interrupted;

    RunResults results;
    results.against = true;
    results.cases = plan.cases;
    results.casesB = plan.casesB;
    results.pairs = pairs;
    results.a = a;
    results.b = b;
    results.interrupted = interrupted;
    const bool saved = SaveResults(plan, results);
    const int code = ReportTwoEngines(plan.options, plan.cases, plan.casesB, pairs, a, b, interrupted);
    // What was not the same is what a rerun takes.
    KeepRerunState(plan, Verdicts(plan.cases, pairs));
    return saved ? code : kFailed;
}

}  // namespace

int ReportOneEngine(const Options& options, const std::vector<Case>& cases, const std::vector<CaseResult>& results,
                    const RunFacts& facts, bool interrupted, const SuiteSpeed* speed) {
    const Counts n = Count(results);
    int code =
        n.Failed() > 0 || n.Unfinished() > 0 || interrupted || (speed && speed->GateFailed()) ? kFailed : kAllPassed;
    Out().WriteReport(FinalReport(cases, results, facts, interrupted, options.durations, speed), code == kAllPassed);
    if (!options.junit.empty() && !SaveReport(options.junit, JUnitReport(cases, results, facts))) code = kFailed;
    if (!options.html.empty() && !SaveReport(options.html, HtmlReport(cases, results, facts))) code = kFailed;
    return code;
}

int ReportTwoEngines(const Options& options, const std::vector<Case>& cases, const std::vector<Case>& casesB,
                     const std::vector<PairResult>& pairs, const RunFacts& a, const RunFacts& b, bool interrupted) {
    // The speed verdict where times were asked for: repeated, or gated.
    std::optional<SuiteSpeed> speed;
    if (options.repeats > 1 || options.maxSlowdown) {
        std::vector<std::vector<std::uint64_t>> timesA, timesB;
        for (const PairResult& p : pairs) {
            timesA.push_back(p.a.microseconds);
            timesB.push_back(p.b.microseconds);
        }
        speed = CompareSpeed(timesA, timesB, options.maxSlowdown);
        speed->repeats = options.repeats;
    }
    const SuiteSpeed* verdict = speed ? &*speed : nullptr;
    ConsoleStream& out = Out();
    if (!out.IsConsole())
        for (size_t i = 0; i < pairs.size(); ++i) out.Write(PairLine(cases[i], pairs[i]));
    int code = CountPairs(pairs).NotSame() > 0 || interrupted || (speed && speed->GateFailed()) ? kFailed : kAllPassed;
    out.WriteReport(PairFinalReport(cases, pairs, a, b, interrupted, options.durations, verdict), code == kAllPassed);
    if (!options.junit.empty() && !SaveReport(options.junit, PairJUnitReport(cases, pairs, a, b, verdict)))
        code = kFailed;
    if (!options.html.empty() && !SaveReport(options.html, HtmlAgainstReport(cases, pairs, a, b, casesB, {}, verdict)))
        code = kFailed;
    return code;
}

int RunPlan(const Plan& plan, HANDLE cancel, HANDLE job) {
    const SessionSetting setting = SettingFor(plan, cancel, job);
    return plan.options.against.empty() ? RunOne(plan, setting) : RunTwo(plan, setting);
}

}  // namespace batch
