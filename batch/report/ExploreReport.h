#pragma once
// What an explored run (--explore N) found, as its reports tell it: the
// console's FOUND lines and closing lines, each kept finding's finding.txt,
// the JUnit file and the page. One run fills it as it explores; a merge of
// explored shards fills it from their results files, findings of one
// signature counted together.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/judge/Pairs.h"
#include "batch/report/HtmlReport.h"
#include "batch/report/RunFacts.h"

namespace batch {

struct ExploreFinding {
    std::wstring signature;   // "differ: /factuur/@totaal"
    std::uint64_t hits = 0;   // derived inputs that showed it
    std::uint64_t first = 0;  // the first of them, 1-based, numbered over the whole run (every shard's)
    std::wstring from;        // the stored case it was derived from
    bool shrunk = false;      // false: the run ended before its shrinking
    std::uint64_t calls = 0;  // candidates tried while shrinking
    bool exhausted = false;   // the shrink's budget ran out: the smallest so far
    std::wstring folder;      // where it is kept as a case (full path); empty: it could not be kept
    // The kept input's answers: A's and B's with their differences; one
    // engine: `a` alone, the engine's.
    PairResult answer;
};

struct ExploreReport {
    bool two = false;            // A against B; else one engine alone
    std::uint64_t seed = 0;      // the run's (a shard explores with one derived from it)
    std::uint64_t inputs = 0;    // N of --explore, of the whole run
    std::uint64_t explored = 0;  // the inputs that ran
    std::uint64_t stored = 0;    // the stored inputs they were derived from
    bool interrupted = false;
    unsigned shard = 0, shards = 0;  // --shard K/M; 0: the whole run, or a merge of its shards
    std::wstring out;                // the --out folder, which the kept folders are named from; empty: full paths
    std::wstring found;              // the folder of the kept cases; empty after a merge
    std::vector<ExploreFinding> findings;
};

// The files of a kept finding, in its folder.
std::wstring FoundInput(const std::wstring& folder);    // case.xml
std::wstring FoundAnswerA(const std::wstring& folder);  // case.expected.xml: A's (one engine: its) answer
std::wstring FoundAnswerB(const std::wstring& folder);  // case.B_out.xml

// The FOUND lines, the line of what was explored and the verdict's line.
std::wstring ExploreConsoleText(const ExploreReport& r);
// A finding's finding.txt (and its JUnit failure's text).
std::wstring ExploreFindingText(const ExploreReport& r, const ExploreFinding& f);
// A test case per finding (one that passed where nothing was found), the
// seed and the inputs explored as properties; the suite named for the shard.
std::wstring ExploreJUnitReport(const ExploreReport& r, const RunFacts& facts);
// The page: the facts of the run, then per finding its signature, hits, the
// shrink, the minimal input and the answers side by side with their
// differences marked. `b` with two engines. Reads the kept files (COM on
// the calling thread).
std::wstring HtmlExploreReport(const ExploreReport& r, const RunFacts& a, const RunFacts* b,
                               const HtmlOptions& options = {});

}  // namespace batch
