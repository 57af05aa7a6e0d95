#pragma once
// A run's results in a file of their own (--results FILE), for a merge of the
// shards of one run into one report: UTF-8, one JSON object a line. The first
// line holds the run (its own random id, what makes shards parts of one run,
// the engines, the shard and the names of the cases it took), each further
// line one case with its files and its result, on one engine or on both; the
// last line says the file is complete and how many cases it holds. A file
// without that line, or with other cases than its first line names, is
// refused: a shard's file cut short never reads as a shard that took fewer.
// An explored run's first line holds its seed, its inputs and its findings
// (each with its kept input's answers), and no case.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/cases/RunSignature.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"
#include "batch/report/ExploreReport.h"
#include "batch/report/RunFacts.h"

namespace batch {

// The kept times a run was compared with (--baseline): whose they are.
struct BaselineRun {
    std::wstring engine, machine, startTime;
    unsigned bitness = 0;
    std::wstring file;  // the --baseline file as the run read it (full path); empty in older results
};

struct RunResults {
    std::wstring runId;  // this run's own, random
    // What makes shards parts of one run: the engines, the folders, filters
    // and the settings of the judgement. Shards of other runs do not merge.
    RunSignature signature;
    size_t found = 0;       // the cases of the folders, filtered or not
    std::wstring foundKey;  // the names of those cases, as a key: the same folders that now hold other cases differ
    bool interrupted = false;
    bool against = false;
    unsigned repeats = 1;               // --repeat
    std::optional<double> maxSlowdown;  // --max-slowdown: a merge gates the whole suite alike
    std::optional<BaselineRun> baseline;
    RunFacts a, b;                                      // b: with two engines
    std::vector<Case> cases;                            // those the run took, in its order
    std::vector<Case> casesB;                           // two engines: the same cases with B's outputs
    std::vector<CaseResult> results;                    // one engine
    std::vector<PairResult> pairs;                      // two engines
    std::vector<std::vector<std::uint64_t>> baseTimes;  // --baseline: each case's kept times
    // --explore: the seed, this run's share of the inputs and what it found;
    // such a run takes no case (`cases` is empty).
    std::optional<ExploreReport> explore;
};

std::wstring ResultsText(const RunResults& results);

// Throws platform::Exception naming the file and line when `text` is not a
// complete results file of this form.
RunResults ParseResults(const std::wstring& text, const std::wstring& path);

}  // namespace batch
