#include "batch/Merge.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "batch/Plan.h"
#include "batch/Runs.h"
#include "batch/WrittenFiles.h"
#include "batch/report/Console.h"
#include "batch/report/Report.h"
#include "batch/report/ResultsFile.h"
#include "platform/base/Exception.h"
#include "platform/base/TextFile.h"

namespace batch {
namespace {

struct Shard {
    std::wstring path;
    RunResults results;
};

[[noreturn]] void Refuse(const std::wstring& why) { throw platform::Exception(why); }

std::wstring ShardText(const RunFacts& f) {
    return L"shard " + std::to_wstring(f.shard) + L"/" + std::to_wstring(f.shards);
}

// What must be the same of an engine in every shard for their answers to be one run's.
std::wstring EngineText(const RunFacts& f) {
    return f.progId + L" " + f.version + (f.dll.empty() ? L", registered" : L", " + f.dll + L" " + f.dllVersion) +
           L", " + std::to_wstring(f.bitness) + L"-bit";
}

// Refuses files that are no complete set of one run's shards.
void CheckShards(const std::vector<Shard>& shards) {
    const Shard& first = shards.front();
    const RunResults& one = first.results;
    for (const Shard& s : shards) {
        const RunResults& r = s.results;
        if (r.run != one.run || r.against != one.against || r.found != one.found)
            Refuse(L"--merge: " + first.path + L" and " + s.path + L" are of other runs (" + one.run + L"; " + r.run +
                   L")");
        for (const auto& [mine, theirs] : {std::pair<const RunFacts*, const RunFacts*>{&one.a, &r.a}, {&one.b, &r.b}})
            if (EngineText(*mine) != EngineText(*theirs))
                Refuse(L"--merge: " + first.path + L" and " + s.path + L" ran other engines (" + EngineText(*mine) +
                       L"; " + EngineText(*theirs) + L"): their answers are no one run's");
        if (shards.size() > 1 && r.a.shards == 0)
            Refuse(L"--merge: " + s.path + L" is no shard: its run took every selected case");
        if (r.a.shards != one.a.shards)
            Refuse(L"--merge: " + first.path + L" is " + ShardText(one.a) + L", " + s.path + L" " + ShardText(r.a));
    }
    const unsigned n = one.a.shards;
    std::vector<const Shard*> byNumber(n + 1, nullptr);
    for (const Shard& s : shards) {
        const unsigned k = s.results.a.shard;
        if (n == 0) continue;
        if (k < 1 || k > n) Refuse(L"--merge: " + s.path + L" is " + ShardText(s.results.a));
        if (byNumber[k])
            Refuse(L"--merge: " + ShardText(s.results.a) + L" is given twice: " + byNumber[k]->path + L" and " +
                   s.path);
        byNumber[k] = &s;
    }
    std::wstring missing;
    size_t missed = 0;
    for (unsigned k = 1; k <= n; ++k)
        if (!byNumber[k]) {
            missing += (missing.empty() ? L"" : L", ") + std::to_wstring(k) + L"/" + std::to_wstring(n);
            ++missed;
        }
    if (missed > 0)
        Refuse(L"--merge: " + std::wstring(missed == 1 ? L"shard " : L"shards ") + missing +
               (missed == 1 ? L" is" : L" are") + L" missing: every shard's results file is needed");
    // Each case once: its place among the cases found names it.
    std::vector<const Shard*> holder(one.found, nullptr);
    for (const Shard& s : shards)
        for (const Case& c : s.results.cases) {
            if (c.position >= holder.size())
                Refuse(L"--merge: " + s.path + L" names a case beyond the run's " + std::to_wstring(one.found) + L": " +
                       c.name);
            if (holder[c.position])
                Refuse(L"--merge: the case " + c.name + L" is in " + holder[c.position]->path + L" and in " + s.path);
            holder[c.position] = &s;
        }
}

// The merge's own reports replace no shard's results file, none of the files
// of the cases they name and not each other.
void CheckMergeReports(const Options& options, const std::vector<Shard>& shards) {
    std::vector<std::wstring> files;
    std::vector<Case> cases, casesB;
    for (const Shard& s : shards) {
        files.push_back(s.path);
        cases.insert(cases.end(), s.results.cases.begin(), s.results.cases.end());
        casesB.insert(casesB.end(), s.results.casesB.begin(), s.results.casesB.end());
    }
    CheckMergeWrittenFiles(options, files, cases, casesB);
}

// The facts of the whole: the first shard's engine, started when the first
// shard did, as long as the longest shard, with each shard's run named.
RunFacts MergedFacts(const std::vector<Shard>& shards, bool b) {
    RunFacts facts = b ? shards.front().results.b : shards.front().results.a;
    facts.shard = facts.shards = 0;
    facts.runMilliseconds = 0;
    std::set<std::wstring> machines;
    for (const Shard& s : shards) {
        const RunFacts& f = b ? s.results.b : s.results.a;
        if (!f.startTime.empty() && (facts.startTime.empty() || f.startTime < facts.startTime))
            facts.startTime = f.startTime;
        facts.runMilliseconds = std::max(facts.runMilliseconds, f.runMilliseconds);
        machines.insert(f.machine);
        // A whole run's file alone is that run: no shard to name.
        if (f.shard != 0) facts.merged.push_back({f.shard, f.machine, f.startTime, f.runMilliseconds});
        if (facts.windowFailure.empty()) facts.windowFailure = f.windowFailure;
    }
    std::sort(facts.merged.begin(), facts.merged.end(),
              [](const ShardRun& x, const ShardRun& y) { return x.shard < y.shard; });
    facts.machine.clear();
    for (const std::wstring& m : machines) facts.machine += (facts.machine.empty() ? L"" : L", ") + m;
    return facts;
}

}  // namespace

int MergeShards(const Options& options) {
    std::vector<Shard> shards;
    try {
        for (const std::wstring& path : options.targets) {
            const std::wstring full = FullPath(path);
            shards.push_back({full, ParseResults(platform::ReadUtf8File(full), full)});
        }
        CheckShards(shards);
        CheckMergeReports(options, shards);
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return kUsage;
    }
    // The cases in the order of one run: by their place among the cases found.
    struct Entry {
        const RunResults* from;
        size_t index;
    };
    std::vector<Entry> entries;
    bool interrupted = false;
    for (const Shard& s : shards) {
        for (size_t i = 0; i < s.results.cases.size(); ++i) entries.push_back({&s.results, i});
        interrupted = interrupted || s.results.interrupted;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        return x.from->cases[x.index].position < y.from->cases[y.index].position;
    });
    std::vector<Case> cases, casesB;
    std::vector<CaseResult> results;
    std::vector<PairResult> pairs;
    const bool against = shards.front().results.against;
    for (const Entry& e : entries) {
        cases.push_back(e.from->cases[e.index]);
        if (against) {
            casesB.push_back(e.from->casesB[e.index]);
            pairs.push_back(e.from->pairs[e.index]);
        } else {
            results.push_back(e.from->results[e.index]);
        }
    }
    // The shards' speed settings are one run's (the run text holds them): the
    // merge gives the verdict over the whole suite.
    Options merged = options;
    merged.repeats = shards.front().results.repeats;
    merged.maxSlowdown = shards.front().results.maxSlowdown;
    ConsoleStream& out = Out();
    if (!against) {
        if (!out.IsConsole())
            for (size_t i = 0; i < cases.size(); ++i) out.Write(CaseLine(cases[i], results[i]));
        return ReportOneEngine(options, cases, results, MergedFacts(shards, false), interrupted);
    }
    return ReportTwoEngines(merged, cases, casesB, pairs, MergedFacts(shards, false), MergedFacts(shards, true),
                            interrupted);
}

}  // namespace batch
