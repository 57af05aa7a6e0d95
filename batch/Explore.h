#pragma once
// --explore N: instead of the stored cases' run, inputs derived from the
// stored ones go through the engine (or engines A and B) in the same workers
// as any case; every input where they disagree (one engine alone: where it
// crashes, times out, answers other than XML or fails with an error that
// its stored input does not give) is a finding. Each kind of finding is
// shrunk to a small input that still shows it and kept as a case folder
// under DIR\found, with A's output as its expected file and B's beside it
// (a shard's under DIR\found\shard-K). Everything it writes but its reports
// (--junit, --html, --results) lies under the --out folder DIR.
#include <windows.h>

#include <cstdint>

#include "batch/Plan.h"
#include "batch/run/Session.h"

namespace batch {

// Shard K of M (--shard K/M; 0 of 0: the whole run) explores `count` of the
// N inputs, N/M (the first N%M shards one more), numbered after the `offset`
// inputs of the shards before it, from a `seed` of its own derived from the
// run's; the whole run explores with the run's seed itself.
struct ExploreShare {
    std::uint64_t offset = 0, count = 0, seed = 0;
};
ExploreShare ShareOf(std::uint64_t inputs, unsigned shard, unsigned shards, std::uint64_t seed);

// The exit code: 0 without findings, 1 with findings or when interrupted,
// 2 when it could not start.
int RunExplore(const Plan& plan, const SessionSetting& setting);

}  // namespace batch
