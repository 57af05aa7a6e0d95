#include "batch/Runs.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/Explore.h"
#include "batch/RunSignatureOf.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/RulesInForce.h"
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
#include "batch/run/WorkerProcess.h"
#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"
#include "platform/base/TextFile.h"

namespace batch {

RunFacts FactsFor(const Plan& plan, const std::wstring& dll, const std::wstring& dllVersion, unsigned bits) {
    // The plan's identity pointer is followed without a test, so it must be set before a run.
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
    // The start time is taken here, so this must be called before the engine starts. The engine's
    // own version is not known yet; TakeEngineFacts fills it in after the run.
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    facts.startTime = text;
    wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success size holds the length without the closing null. On failure the machine name stays
    // empty.
    if (GetComputerNameW(machine, &size)) facts.machine.assign(machine, size);
    return facts;
}

void TakeEngineFacts(const RunOutcome& run, RunFacts& facts) {
    // When the version could not be read, the reason takes its place in the reports.
    facts.version = run.versionFailure.empty() ? run.version : run.versionFailure;
    facts.windowFailure = run.windowFailure;
}

namespace {

SessionSetting SettingFor(const Plan& plan, HANDLE cancel, HANDLE job) {
    SessionSetting setting;
    setting.identity = plan.identity->shortName;
    setting.decimalSeparator = platform::DecimalSeparator();
    setting.judge.expectedCode = plan.options.expectedCode;
    setting.judge.compare.tolerance = plan.options.tolerance;
    setting.judge.accept = plan.options.accept;
    setting.judge.rules = plan.rules.get();
    // --timeout is per call: with repeats a case makes them and one not counted.
    setting.repeats = plan.options.repeats;
    const unsigned calls = setting.repeats > 1 ? setting.repeats + 1 : 1;
    setting.timeoutMs = TimeoutMilliseconds(plan.options.timeoutSeconds * calls);
    setting.jobs = JobCount(plan.options.jobs);
    setting.cancel = cancel;
    setting.job = job;
    return setting;
}

// Every rule line with the cases compared under it and whether it matched.
std::vector<RuleNotice> RuleNotices(const RulesInForce* rules, const RuleUse& use) {
    std::vector<RuleNotice> out;
    if (!rules) return out;
    for (size_t id = 0; id < rules->rules.size(); ++id)
        out.push_back({rules->rules[id]->where, rules->rules[id]->text, use.inForce[id], use.matched[id]});
    return out;
}

std::vector<RuleNotice> RuleNotices(const Plan& plan, const std::vector<CaseResult>& results) {
    if (!plan.rules) return {};
    RuleUse use(plan.rules->rules.size());
    for (size_t i = 0; i < results.size() && i < plan.cases.size(); ++i)
        if (results[i].compared) use.Compared(*plan.rules, plan.cases[i], results[i].rulesMatched);
    return RuleNotices(plan.rules.get(), use);
}

// With two engines a case was compared when either answer met the expected
// file, or the two answers met each other.
std::vector<RuleNotice> RuleNotices(const Plan& plan, const std::vector<PairResult>& pairs) {
    if (!plan.rules) return {};
    RuleUse use(plan.rules->rules.size());
    for (size_t i = 0; i < pairs.size() && i < plan.cases.size(); ++i) {
        const PairResult& p = pairs[i];
        if (!p.compared && !p.a.compared && !p.b.compared) continue;
        std::vector<size_t> matched = p.rulesMatched;
        matched.insert(matched.end(), p.a.rulesMatched.begin(), p.a.rulesMatched.end());
        matched.insert(matched.end(), p.b.rulesMatched.begin(), p.b.rulesMatched.end());
        use.Compared(*plan.rules, plan.cases[i], matched);
    }
    return RuleNotices(plan.rules.get(), use);
}

}  // namespace

// Writes a report file; false (the reason written) when it cannot.
bool SaveReport(const std::wstring& path, const std::wstring& text) {
    try {
        // The path is made full first, so a relative one is taken from the current folder.
        platform::SaveUtf8File(FullPath(path), text);
        return true;
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return false;
    }
}

namespace {

// Said while a run waits for another's lock of the rerun state.
void SayWaiting(const std::wstring& lock) {
    Err().Write(L"RekenBatch: waiting for the rerun state's lock " + lock + L", which another program holds\n");
}

// Marks the rerun state before the first case: a run that then cannot save
// it leaves the mark, and the next rerun does not trust the state. False
// (the reason written) when the state cannot be updated: no case runs.
bool MarkRerunState(const Plan& plan, StateMark& mark) {
    if (plan.statePath.empty()) return true;
    try {
        mark = MarkState(plan.statePath, plan.signature, SayWaiting);
        return true;
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"; no case ran\n");
        return false;
    }
}

// Takes the run's mark away where no case ran (the engine could not be
// created): the state is as true as before. A failure leaves the mark.
void UnmarkRerunState(const Plan& plan, const StateMark& mark) {
    if (plan.statePath.empty()) return;
    try {
        UnmarkState(plan.statePath, mark, SayWaiting);
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
    }
}

// Keeps what --rerun-failed takes next time: the cases of this run in place
// of their earlier entries, under the engines' version texts where a worker
// told them. False (the reason written) when the state cannot be saved.
bool KeepRerunState(const Plan& plan, const StateMark& mark, const std::vector<CaseVerdict>& verdicts,
                    const RunOutcome& a, const RunOutcome* b = nullptr) {
    if (plan.statePath.empty()) return true;
    try {
        SaveState(plan.statePath, SignatureAfterRun(plan, a, b), plan.found, verdicts, mark, SayWaiting);
        return true;
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"; the next --rerun-failed takes every selected case\n");
        return false;
    }
}

// A new run's own id: a GUID's text.
std::wstring NewRunId() {
    GUID id;
    wchar_t text[40] = L"";
    if (FAILED(CoCreateGuid(&id)) || StringFromGUID2(id, text, 40) == 0) return L"";
    return text;
}

}  // namespace

// Writes the --results file; false (the reason written) when it cannot.
// `signature`: the run's, with the engines' own version texts where they
// answered; a run that called none leaves them unknown.
bool SaveResults(const Plan& plan, RunResults& results, const RunSignature& signature) {
    if (plan.options.results.empty()) return true;
    results.runId = NewRunId();
    results.signature = signature;
    results.found = plan.found.size();
    results.foundKey = plan.foundKey;
    results.repeats = plan.options.repeats;
    results.maxSlowdown = plan.options.maxSlowdown;
    if (plan.baseline) {
        const StoredTimes& base = *plan.baseline;
        results.baseline =
            BaselineRun{base.engine, base.machine, base.startTime, base.bitness, FullPath(plan.options.baseline)};
        const auto kept = TimesByKey(base);
        for (const Case& c : plan.cases) {
            const auto found = kept.find(TimesKey(c.name));
            results.baseTimes.push_back(found == kept.end() ? std::vector<std::uint64_t>() : *found->second);
        }
    }
    return SaveReport(plan.options.results, ResultsText(results));
}

namespace {

std::wstring EngineName(const RunFacts& f) {
    // Without a DLL path the engine is the registered one and the name says so; otherwise the path
    // and the DLL's version follow.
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
    std::vector<std::vector<std::uint64_t>> timesA;
    for (const Case& c : plan.cases) {
        const auto found = kept.find(TimesKey(c.name));
        timesA.push_back(found == kept.end() ? std::vector<std::uint64_t>() : *found->second);
    }
    return ReportAgainstBaseline(
        {base.engine, base.machine, base.startTime, base.bitness, FullPath(plan.options.baseline)}, plan.cases, timesA,
        results, facts, plan.options.repeats, plan.options.maxSlowdown);
}

// An engine lost in the middle of the run: said before the report, whose
// cases that it left are errors with the reason.
void SayEngineLost(const RunOutcome& run, const wchar_t* which) {
    if (!run.engineLost.empty())
        Err().Write(L"RekenBatch: " + std::wstring(which) + L"the engine was lost during the run: " + run.engineLost +
                    L"\n");
}

int RunOne(const Plan& plan, const SessionSetting& setting, std::unique_ptr<WorkerProcess> ready) {
    RunFacts facts = FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits);
    StateMark mark;
    if (!MarkRerunState(plan, mark)) return kFailed;
    ConsoleStream& out = Out();
    const ULONGLONG began = GetTickCount64();
    size_t written = 0;
    RunOutcome run;
    {
        LiveProgress live(out, plan.cases);
        SessionSetting watched = setting;
        watched.started = [&live](bool, size_t index) { live.Started(index); };
        run = RunOneEngine(watched, {plan.options.dll, plan.worker}, plan.cases,
                           ProgressReporter(out, plan.cases, &written, live), std::move(ready));
    }
    out.ClearLine();
    if (!run.engineFailure.empty()) {
        Err().Write(run.engineFailure + L"\n");
        UnmarkRerunState(plan, mark);
        return kUsage;
    }
    SayEngineLost(run, L"");
    // After Ctrl+C, the cases that finished behind one that did not.
    if (!out.IsConsole())
        for (size_t i = written; i < plan.cases.size(); ++i)
            if (run.results[i].finished) out.Write(CaseLine(plan.cases[i], run.results[i]));
    TakeEngineFacts(run, facts);
    facts.runMilliseconds = GetTickCount64() - began;
    facts.rules = RuleNotices(plan, run.results);

    RunResults results;
    results.cases = plan.cases;
    results.results = run.results;
    results.a = facts;
    results.interrupted = run.interrupted;
    bool saved = SaveResults(plan, results, SignatureAfterRun(plan, run));
    saved = SaveTimes(plan, run.results, facts, run.interrupted) && saved;
    std::optional<SuiteSpeed> speed;
    if (plan.baseline) speed = CompareWithBaseline(plan, run.results, facts);
    const int code =
        ReportOneEngine(plan.options, plan.cases, run.results, facts, run.interrupted, speed ? &*speed : nullptr);
    std::vector<CaseVerdict> verdicts = Verdicts(plan.cases, run.results);
    KeepGateVerdict(verdicts, speed && speed->GateFailed());
    saved = KeepRerunState(plan, mark, verdicts, run) && saved;
    return saved ? code : kFailed;
}

// Every case is listed with its pair outcome once both engines are done.
int RunTwo(const Plan& plan, const SessionSetting& setting, std::unique_ptr<WorkerProcess> readyA,
           std::unique_ptr<WorkerProcess> readyB) {
    RunFacts a = FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits),
             b = FactsFor(plan, plan.dllB, plan.dllBVersion, plan.bitsB);
    StateMark mark;
    if (!MarkRerunState(plan, mark)) return kFailed;
    ConsoleStream& out = Out();
    const ULONGLONG began = GetTickCount64();
    // The two engines' passes run at once: one console line between them,
    // counting pairs. A case's pair is compared as soon as both engines have
    // answered it.
    std::optional<LiveProgress> live(std::in_place, out, plan.cases, true);
    std::mutex counting;
    size_t same = 0, notSame = 0;
    PairJudge judge(
        plan.cases, plan.casesB, setting.judge.compare, plan.rules.get(), [&](size_t, const PairResult& pair) {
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
    const TwoEngineRuns runs =
        RunTwoEngines(watched, {plan.options.dll, plan.worker}, plan.cases, shown(false), {plan.dllB, plan.workerB},
                      plan.casesB, shown(true), std::move(readyA), std::move(readyB));
    // The judge draws no more once it has finished; then the line goes.
    const std::vector<PairResult> pairs = judge.Finish();
    live.reset();
    out.ClearLine();
    if (!runs.engineFailure.empty()) {
        Err().Write(runs.engineFailure + L"\n");
        UnmarkRerunState(plan, mark);
        return kUsage;
    }
    SayEngineLost(runs.a, L"Engine A: ");
    SayEngineLost(runs.b, L"Engine B: ");
    TakeEngineFacts(runs.a, a);
    TakeEngineFacts(runs.b, b);
    a.runMilliseconds = b.runMilliseconds = GetTickCount64() - began;
    a.rules = RuleNotices(plan, pairs);
    const bool interrupted = runs.a.interrupted || runs.b.interrupted;

    RunResults results;
    results.against = true;
    results.cases = plan.cases;
    results.casesB = plan.casesB;
    results.pairs = pairs;
    results.a = a;
    results.b = b;
    results.interrupted = interrupted;
    bool saved = SaveResults(plan, results, SignatureAfterRun(plan, runs.a, &runs.b));
    bool gateFailed = false;
    const int code = ReportTwoEngines(plan.options, plan.cases, plan.casesB, pairs, a, b, interrupted, &gateFailed);
    // What was not the same is what a rerun takes.
    std::vector<CaseVerdict> verdicts = Verdicts(plan.cases, pairs);
    KeepGateVerdict(verdicts, gateFailed);
    saved = KeepRerunState(plan, mark, verdicts, runs.a, &runs.b) && saved;
    return saved ? code : kFailed;
}

}  // namespace

namespace {

// Names each rule line that matched nothing in the cases compared under it:
// a misspelt pattern must not judge nothing unseen.
void SayUnmatchedRules(const RunFacts& facts) {
    for (const RuleNotice& r : facts.rules)
        if (r.cases > 0 && !r.matched)
            Err().Write(r.where + L": " + r.text + L" matched nothing in " +
                        (r.cases == 1 ? std::wstring(L"1 case") : std::to_wstring(r.cases) + L" cases") + L"\n");
}

}  // namespace

int ReportOneEngine(const Options& options, const std::vector<Case>& cases, const std::vector<CaseResult>& results,
                    const RunFacts& facts, bool interrupted, const SuiteSpeed* speed) {
    SayUnmatchedRules(facts);
    const Counts n = Count(results);
    int code =
        n.Failed() > 0 || n.Unfinished() > 0 || interrupted || (speed && speed->GateFailed()) ? kFailed : kAllPassed;
    Out().WriteReport(FinalReport(cases, results, facts, interrupted, options.durations, speed), code == kAllPassed);
    if (!options.junit.empty() && !SaveReport(options.junit, JUnitReport(cases, results, facts, speed))) code = kFailed;
    if (!options.html.empty() && !SaveReport(options.html, HtmlReport(cases, results, facts))) code = kFailed;
    return code;
}

int ReportTwoEngines(const Options& options, const std::vector<Case>& cases, const std::vector<Case>& casesB,
                     const std::vector<PairResult>& pairs, const RunFacts& a, const RunFacts& b, bool interrupted,
                     bool* gateFailed) {
    SayUnmatchedRules(a);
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
    if (gateFailed) *gateFailed = speed && speed->GateFailed();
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

namespace {

// --rerun-failed: a worker of each engine greets before the cases are
// chosen, so that the state of an engine whose own version text changed (a
// DLL replaced at the same path) is told as another engine's. False (the
// reason written) when an engine cannot be created.
bool GreetForRerun(Plan& plan, const SessionSetting& setting, std::unique_ptr<WorkerProcess>& readyA,
                   std::unique_ptr<WorkerProcess>& readyB) {
    const bool two = !plan.options.against.empty();
    std::wstring failure;
    readyA = GreetedWorker(setting, {plan.options.dll, plan.worker}, failure);
    if (!failure.empty()) {
        Err().Write((two ? L"Engine A: " : L"") + failure + L"\n");
        return false;
    }
    if (readyA) SetEngineVersion(plan.signature, L'A', readyA->Version(), readyA->VersionFailure());
    if (!two) return true;
    readyB = GreetedWorker(setting, {plan.dllB, plan.workerB}, failure);
    if (!failure.empty()) {
        Err().Write(L"Engine B: " + failure + L"\n");
        return false;
    }
    if (readyB) SetEngineVersion(plan.signature, L'B', readyB->Version(), readyB->VersionFailure());
    return true;
}

// A rerun with nothing to rerun is still a shard of the run: its results
// file, of no case, merges with the others.
int SaveNoCases(const Plan& plan, int code) {
    RunResults none;
    none.against = !plan.options.against.empty();
    none.a = FactsFor(plan, plan.options.dll, plan.dllVersion, plan.bits);
    if (none.against) none.b = FactsFor(plan, plan.dllB, plan.dllBVersion, plan.bitsB);
    return SaveResults(plan, none, plan.signature) ? code : kFailed;
}

}  // namespace

SuiteSpeed ReportAgainstBaseline(const BaselineRun& base, const std::vector<Case>& cases,
                                 const std::vector<std::vector<std::uint64_t>>& timesA,
                                 const std::vector<CaseResult>& results, const RunFacts& facts, unsigned repeats,
                                 std::optional<double> maxSlowdown) {
    std::vector<std::vector<std::uint64_t>> timesB;
    for (const CaseResult& r : results) timesB.push_back(r.microseconds);
    SuiteSpeed speed = CompareSpeed(timesA, timesB, maxSlowdown);
    speed.repeats = repeats;
    speed.baseline = true;
    std::wstring text = L"\nBaseline (A): " + base.engine + L", " + base.machine + L", " +
                        std::to_wstring(base.bitness) + L"-bit, " + base.startTime + L"\n";
    std::wstring other;
    if (base.machine != facts.machine) other = L"on another machine (" + base.machine + L")";
    if (base.bitness != facts.bitness)
        other +=
            (other.empty() ? L"" : L" and ") + std::wstring(L"in a ") + std::to_wstring(base.bitness) + L"-bit process";
    if (!other.empty()) text += L"The baseline ran " + other + L": a weaker comparison than two engines side by side\n";
    Out().Write(text + SpeedSection(cases, speed));
    return speed;
}

int RunPlan(Plan& plan, HANDLE cancel, HANDLE job) {
    const SessionSetting setting = SettingFor(plan, cancel, job);
    if (plan.options.explore != 0) return RunExplore(plan, setting);
    std::unique_ptr<WorkerProcess> readyA, readyB;
    if (plan.options.rerunFailed) {
        if (!plan.cases.empty() && !GreetForRerun(plan, setting, readyA, readyB)) return kUsage;
        if (const std::optional<int> done = NarrowToRerun(plan)) {
            if (!plan.nothingToRerun || plan.options.results.empty()) return *done;
            return SaveNoCases(plan, *done);
        }
    }
    return plan.options.against.empty() ? RunOne(plan, setting, std::move(readyA))
                                        : RunTwo(plan, setting, std::move(readyA), std::move(readyB));
}

}  // namespace batch
