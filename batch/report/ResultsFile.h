#pragma once
// A run's results in a file of their own (--results FILE), for a merge of the
// shards of one run into one report: UTF-8, one JSON object a line. The first
// line holds the run (what ran, on which engines, which shard, when and where),
// each further line one case with its files and its result, on one engine or
// on both.
#include <optional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"
#include "batch/report/RunFacts.h"

namespace batch {

struct RunResults {
    // What makes shards parts of one run: the engine's identity, the folders,
    // filters and the settings of the judgement. Shards of other runs do not merge.
    std::wstring run;
    size_t found = 0;  // the cases of the folders, filtered or not
    bool interrupted = false;
    bool against = false;
    unsigned repeats = 1;               // --repeat
    std::optional<double> maxSlowdown;  // --max-slowdown: a merge gates the whole suite alike
    RunFacts a, b;                      // b: with two engines
    std::vector<Case> cases;
    std::vector<Case> casesB;         // two engines: the same cases with B's outputs
    std::vector<CaseResult> results;  // one engine
    std::vector<PairResult> pairs;    // two engines
};

std::wstring ResultsText(const RunResults& results);

// Throws platform::Exception naming the file and line when `text` is not a
// results file of this form.
RunResults ParseResults(const std::wstring& text, const std::wstring& path);

}  // namespace batch
