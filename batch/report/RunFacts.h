#pragma once
// What a report says of the run besides its cases: the engine, the machine,
// the time, the shard; for a merge of shards, each shard's run.
#include <cstdint>
#include <string>
#include <vector>

namespace batch {

// One shard's run, as a merged report names it.
struct ShardRun {
    unsigned shard = 0;  // K of --shard K/N
    std::wstring machine;
    std::wstring startTime;
    std::uint64_t runMilliseconds = 0;
};

// A rule line of the run: how many compared cases it was in force for, and
// whether it matched a node in any of them.
struct RuleNotice {
    std::wstring where;  // "rekenbatch.rules:4"
    std::wstring text;   // "//datum ignore"
    std::uint64_t cases = 0;
    bool matched = false;
};

struct RunFacts {
    std::wstring identity;  // "Dov"
    std::wstring progId;
    std::wstring version;  // the engine's, or why it is unknown
    wchar_t decimalSeparator = L'.';
    unsigned bitness = 0;
    std::wstring windowFailure;  // why the engine got no window of its own; empty: it did
    std::wstring dll;            // the engine's DLL with --dll; empty: the registered engine
    std::wstring dllVersion;     // its file version
    std::uint64_t runMilliseconds = 0;
    std::wstring startTime;          // local date and time the run began, "2026-12-17 08:05:09"
    std::wstring machine;            // the computer's name
    unsigned shard = 0, shards = 0;  // --shard K/N; 0: every selected case
    std::vector<ShardRun> merged;    // a merge of N shards: each shard's run, in shard order
    std::vector<RuleNotice> rules;   // every rule line in force, by id (a merge: summed over its shards)
};

// "2026-12-17T08:05:09", the form JUnit readers take.
std::wstring IsoTime(const std::wstring& startTime);

}  // namespace batch
