#pragma once
// --explore N: instead of the stored cases' run, inputs derived from the
// stored ones go through the engine (or engines A and B) in the same workers
// as any case; every input where they disagree (one engine alone: where it
// crashes, times out, answers other than XML or fails with an error that
// its stored input does not give) is a finding. Each kind of finding is
// shrunk to a small input that still shows it and kept as a case folder
// under DIR\found, with A's output as its expected file and B's beside it.
// Everything it writes lies under the --out folder DIR.
#include <windows.h>

#include "batch/Plan.h"
#include "batch/run/Session.h"

namespace batch {

// The exit code: 0 without findings, 1 with findings or when interrupted,
// 2 when it could not start.
int RunExplore(const Plan& plan, const SessionSetting& setting);

}  // namespace batch
