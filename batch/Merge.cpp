#include "batch/Merge.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/Explore.h"
#include "batch/Plan.h"
#include "batch/Runs.h"
#include "batch/WrittenFiles.h"
#include "batch/report/Console.h"
#include "batch/report/ExploreReport.h"
#include "batch/report/Report.h"
#include "batch/report/ResultsFile.h"
#include "platform/base/Exception.h"
#include "platform/base/TextFile.h"

namespace batch {
namespace {

// The path is kept beside the results so that a refusal can name the file at fault.
struct Shard {
    std::wstring path;
    RunResults results;
};

// MergeShards catches this exception while loading and checking, prints its message and returns
// kUsage.
[[noreturn]] void Refuse(const std::wstring& why) { throw platform::Exception(why); }

std::wstring ShardText(const RunFacts& f) {
    return L"shard " + std::to_wstring(f.shard) + L"/" + std::to_wstring(f.shards);
}

// The signature every shard must have: the first's, with what a shard that
// called no engine could not know (the engine's own version) taken from one that did.
RunSignature KnownSignature(const std::vector<Shard>& shards) {
    RunSignature known = shards.front().results.signature;
    for (const Shard& s : shards) known = known.CompletedFrom(s.results.signature);
    return known;
}

// Each shard is of the run the first is: the same engines, folders, selection and judgement.
void CheckSameRun(const std::vector<Shard>& shards) {
    const Shard& first = shards.front();
    const RunSignature known = KnownSignature(shards);
    for (const Shard& s : shards) {
        const RunResults& r = s.results;
        if (r.against != first.results.against)
            Refuse(L"--merge: " + first.path + L" and " + s.path + L" are of other runs: one compared two engines");
        if (r.explore.has_value() != first.results.explore.has_value())
            Refuse(L"--merge: " + first.path + L" and " + s.path +
                   L" are of other runs: one explored derived inputs, the other ran the stored cases");
        RunSignature mine = r.signature.CompletedFrom(known), all = known;
        // A field no shard knows is the same in all.
        for (const SignatureField& f : known.Fields())
            if (!f.value) {
                all.Add(f.name, L"");
                mine.Add(f.name, L"");
            }
        if (const auto d = FirstSignatureDifference(all, mine, {}, L"in " + first.path, L"in " + s.path))
            Refuse(L"--merge: " + first.path + L" and " + s.path + L" are of other runs (" +
                   (d->group == SignatureGroup::Engine ? L"other engines: their answers are no one run's; " : L"") +
                   d->text + L")");
        if (r.baseline.has_value() != first.results.baseline.has_value())
            Refuse(L"--merge: " + first.path + L" and " + s.path +
                   L" are of other runs: one was compared with kept times (--baseline), the other not");
        // The merge gates with the first shard's settings: a shard that differs would have its own ignored.
        if (r.maxSlowdown != first.results.maxSlowdown || r.repeats != first.results.repeats)
            Refuse(L"--merge: " + first.path + L" and " + s.path +
                   L" are of other runs: their speed settings (--repeat, --max-slowdown) differ");
        // The count first: a key alike beside another count names no difference.
        if (r.found != first.results.found)
            Refuse(L"--merge: " + first.path + L" and " + s.path +
                   L" are of other runs: their folders held other cases (" + std::to_wstring(first.results.found) +
                   L" cases found in " + first.path + L", " + std::to_wstring(r.found) + L" in " + s.path + L")");
        if (r.foundKey != first.results.foundKey)
            Refuse(L"--merge: " + first.path + L" and " + s.path +
                   L" are of other runs: their folders held other cases (" + first.results.foundKey + L" in " +
                   first.path + L", " + r.foundKey + L" in " + s.path + L")");
    }
}

// The shards of one explored run have its seed and its N, and each explored
// no more than its share of the N.
void CheckExploredShares(const std::vector<Shard>& shards) {
    const ExploreReport& one = *shards.front().results.explore;
    for (const Shard& s : shards) {
        const ExploreReport& r = *s.results.explore;
        if (r.seed != one.seed || r.inputs != one.inputs)
            Refuse(L"--merge: " + shards.front().path + L" and " + s.path +
                   L" are of other runs: they explored with other seeds or other numbers of inputs (seed " +
                   std::to_wstring(one.seed) + L", " + std::to_wstring(one.inputs) + L" inputs in " +
                   shards.front().path + L"; seed " + std::to_wstring(r.seed) + L", " + std::to_wstring(r.inputs) +
                   L" in " + s.path + L")");
        const RunFacts& f = s.results.a;
        if (f.shards != 0 && (f.shard < 1 || f.shard > f.shards)) continue;  // said by the shard check
        const ExploreShare share = ShareOf(r.inputs, f.shard, f.shards, r.seed);
        if (r.explored > share.count)
            Refuse(L"--merge: " + s.path + L" explored " + std::to_wstring(r.explored) + L" inputs, more than the " +
                   std::to_wstring(share.count) + L" of its share");
        for (const ExploreFinding& x : r.findings)
            if (x.first <= share.offset || x.first > share.offset + share.count)
                Refuse(L"--merge: " + s.path + L" names input " + std::to_wstring(x.first) + L" first for " +
                       x.signature + L", outside its share (inputs " + std::to_wstring(share.offset + 1) + L" to " +
                       std::to_wstring(share.offset + share.count) + L")");
    }
}

// Refuses files that are no complete set of one run's shards.
void CheckShards(const std::vector<Shard>& shards) {
    CheckSameRun(shards);
    const RunResults& one = shards.front().results;
    for (const Shard& s : shards) {
        const RunResults& r = s.results;
        if (shards.size() > 1 && r.a.shards == 0)
            Refuse(L"--merge: " + s.path + L" is no shard: its run took every selected case");
        if (r.a.shards != one.a.shards)
            Refuse(L"--merge: " + shards.front().path + L" is " + ShardText(one.a) + L", " + s.path + L" " +
                   ShardText(r.a));
    }
    const unsigned n = one.a.shards;
    if (one.explore) CheckExploredShares(shards);
    std::map<unsigned, const Shard*> byNumber;
    for (const Shard& s : shards) {
        const unsigned k = s.results.a.shard;
        if (n == 0) continue;
        if (k < 1 || k > n) Refuse(L"--merge: " + s.path + L" is " + ShardText(s.results.a));
        const auto [at, added] = byNumber.emplace(k, &s);
        if (!added)
            Refuse(L"--merge: " + ShardText(s.results.a) + L" is given twice: " + at->second->path + L" (run " +
                   at->second->results.runId + L") and " + s.path + L" (run " + s.results.runId + L")");
    }
    // As many as are missing, the first ten named.
    if (n != 0 && byNumber.size() < n) {
        const unsigned missed = n - static_cast<unsigned>(byNumber.size());
        std::wstring missing;
        unsigned named = 0;
        for (unsigned k = 1; k <= n && named < 10; ++k)
            if (!byNumber.count(k)) {
                missing += (missing.empty() ? L"" : L", ") + std::to_wstring(k) + L"/" + std::to_wstring(n);
                ++named;
            }
        if (missed > named) missing += L" and " + std::to_wstring(missed - named) + L" more";
        Refuse(L"--merge: " + std::wstring(missed == 1 ? L"shard " : L"shards ") + missing +
               (missed == 1 ? L" is" : L" are") + L" missing: every shard's results file is needed");
    }
    // Each case once, by its name and by its place among the cases found (a
    // name at two places is two cases: a.xml of two folders).
    std::map<std::pair<std::wstring, size_t>, const Shard*> byName;
    std::map<size_t, const Shard*> byPlace;
    for (const Shard& s : shards)
        for (const Case& c : s.results.cases) {
            const auto [named, newName] = byName.emplace(std::make_pair(c.name, c.position), &s);
            if (!newName)
                Refuse(L"--merge: the case " + c.name + L" is in " + named->second->path + L" and in " + s.path);
            const auto [placed, newPlace] = byPlace.emplace(c.position, &s);
            if (!newPlace)
                Refuse(L"--merge: " + placed->second->path + L" and " + s.path + L" both hold case " +
                       std::to_wstring(c.position + 1) + L" of the " + std::to_wstring(one.found) +
                       L" found, by other names: the folders changed between their runs");
        }
}

// The merge's own reports replace no shard's results file, none of the files
// of the cases they name and not each other.
void CheckMergeReports(const Options& options, const std::vector<Shard>& shards) {
    std::vector<std::wstring> files, baselines;
    std::vector<RunSignature> runs;
    std::vector<Case> cases, casesB;
    std::vector<std::wstring> rules;
    for (const Shard& s : shards) {
        files.push_back(s.path);
        runs.push_back(s.results.signature);
        if (s.results.baseline) baselines.push_back(s.results.baseline->file);
        cases.insert(cases.end(), s.results.cases.begin(), s.results.cases.end());
        casesB.insert(casesB.end(), s.results.casesB.begin(), s.results.casesB.end());
        // An explored shard's kept findings are cases of their own now.
        if (s.results.explore)
            for (const ExploreFinding& f : s.results.explore->findings) {
                if (f.folder.empty()) continue;
                Case kept;
                kept.input = FoundInput(f.folder);
                kept.expected = FoundAnswerA(f.folder);
                kept.output = FoundAnswerB(f.folder);
                kept.hist1 = f.folder + L"\\case.hist1.xml";
                kept.hist2 = f.folder + L"\\case.hist2.xml";
                kept.codeFile = f.folder + L"\\case.expected-code";
                kept.origin = f.folder;
                cases.push_back(kept);
            }
        // A rule line's file as its shard named it ("C:\ci\run.rules:3"): a --rules file as given.
        for (const RuleNotice& r : s.results.a.rules) {
            const size_t colon = r.where.find_last_of(L':');
            if (colon != std::wstring::npos && colon > 0) rules.push_back(FullPath(r.where.substr(0, colon)));
        }
    }
    CheckMergeWrittenFiles(options, files, runs, baselines, cases, casesB, rules);
}

// The rule lines of the whole run, each with the compared cases it was in
// force for and whether it matched, summed over the shards. Every shard read
// the same rules (the run's signature holds them); a shard without any (one
// with nothing to rerun) adds nothing.
std::vector<RuleNotice> MergedRules(const std::vector<Shard>& shards) {
    std::vector<RuleNotice> rules;
    const Shard* from = nullptr;
    for (const Shard& s : shards) {
        const std::vector<RuleNotice>& mine = s.results.a.rules;
        if (mine.empty()) continue;
        if (!from) {
            rules = mine;
            from = &s;
            continue;
        }
        bool same = mine.size() == rules.size();
        for (size_t i = 0; same && i < mine.size(); ++i)
            same = mine[i].where == rules[i].where && mine[i].text == rules[i].text;
        if (!same)
            Refuse(L"--merge: " + from->path + L" and " + s.path + L" are of other runs: their rule lines differ");
        for (size_t i = 0; i < mine.size(); ++i) {
            rules[i].cases += mine[i].cases;
            rules[i].matched = rules[i].matched || mine[i].matched;
        }
    }
    return rules;
}

// The facts of the whole: the first shard's engine, started when the first
// shard did, as long as the longest shard, with each shard's run named.
RunFacts MergedFacts(const std::vector<Shard>& shards, bool b, const std::vector<RuleNotice>& rules) {
    RunFacts facts = b ? shards.front().results.b : shards.front().results.a;
    // The rules' use is kept with A's facts, of one engine or of the pair.
    facts.rules = b ? std::vector<RuleNotice>() : rules;
    // The engine's own version from a shard that called it.
    for (const Shard& s : shards) {
        const RunFacts& f = b ? s.results.b : s.results.a;
        if (!f.version.empty()) {
            facts.version = f.version;
            break;
        }
    }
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

// The findings of an explored run's shards as one run's: those of one
// signature counted together, shown as the shard that met it first kept it.
int MergeExplored(const Options& options, const std::vector<Shard>& shards, const std::vector<RuleNotice>& rules) {
    const ExploreReport& one = *shards.front().results.explore;
    ExploreReport merged;
    merged.two = shards.front().results.against;
    merged.seed = one.seed;
    merged.inputs = one.inputs;
    merged.stored = one.stored;
    std::map<std::wstring, size_t> bySignature;
    for (const Shard& s : shards) {
        const ExploreReport& r = *s.results.explore;
        merged.explored += r.explored;
        merged.interrupted = merged.interrupted || s.results.interrupted;
        for (const ExploreFinding& f : r.findings) {
            const auto [at, added] = bySignature.emplace(f.signature, merged.findings.size());
            if (added) {
                merged.findings.push_back(f);
                continue;
            }
            ExploreFinding& known = merged.findings[at->second];
            const std::uint64_t hits = known.hits + f.hits;
            if (f.first < known.first) known = f;
            known.hits = hits;
        }
    }
    // In the order one run meets them.
    std::sort(merged.findings.begin(), merged.findings.end(),
              [](const ExploreFinding& x, const ExploreFinding& y) { return x.first < y.first; });
    const RunFacts a = MergedFacts(shards, false, rules), b = MergedFacts(shards, true, rules);
    const bool clean = merged.findings.empty() && !merged.interrupted;
    Out().WriteReport(ExploreConsoleText(merged), clean);
    bool saved = options.junit.empty() || SaveReport(options.junit, ExploreJUnitReport(merged, a));
    if (!options.html.empty())
        saved = SaveReport(options.html, HtmlExploreReport(merged, a, merged.two ? &b : nullptr)) && saved;
    return clean && saved ? kAllPassed : kFailed;
}

}  // namespace

int MergeShards(const Options& options) {
    std::vector<Shard> shards;
    std::vector<RuleNotice> rules;
    try {
        for (const std::wstring& path : options.targets) {
            const std::wstring full = FullPath(path);
            shards.push_back({full, ParseResults(platform::ReadUtf8File(full), full)});
        }
        CheckShards(shards);
        CheckMergeReports(options, shards);
        rules = MergedRules(shards);
    } catch (const platform::Exception& e) {
        Err().Write(L"RekenBatch: " + e.Message() + L"\n");
        return kUsage;
    }
    if (shards.front().results.explore) return MergeExplored(options, shards, rules);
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
        const RunFacts facts = MergedFacts(shards, false, rules);
        // The shards' gate against their kept times, over the whole suite as one run gives it.
        std::optional<SuiteSpeed> speed;
        if (const std::optional<BaselineRun>& base = shards.front().results.baseline) {
            std::vector<std::vector<std::uint64_t>> timesA;
            for (const Entry& e : entries) timesA.push_back(e.from->baseTimes[e.index]);
            speed = ReportAgainstBaseline(*base, cases, timesA, results, facts, merged.repeats, merged.maxSlowdown);
        }
        return ReportOneEngine(options, cases, results, facts, interrupted, speed ? &*speed : nullptr);
    }
    return ReportTwoEngines(merged, cases, casesB, pairs, MergedFacts(shards, false, rules),
                            MergedFacts(shards, true, rules), interrupted);
}

}  // namespace batch
