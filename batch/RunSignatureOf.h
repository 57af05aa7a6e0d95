#pragma once
// The run's identity (batch/cases/RunSignature.h), built in this one place
// from the options and what the plan knows of the engines, for the rerun
// state and the results file alike.
#include <string>

#include "batch/Plan.h"
#include "batch/cases/RunSignature.h"
#include "batch/run/Scheduler.h"

namespace batch {

// Everything but the engines' own version texts, which only a created engine
// tells: "A: version" (and "B: version") are left unknown. Reads the
// engines' files (and the --baseline file) for their content; the format
// settings must be loaded.
RunSignature RunSignatureOf(const Plan& plan);

// An engine's own version text, as its first worker read it (`failure`: why
// it could not), into the signature; side 'A' or 'B'.
void SetEngineVersion(RunSignature& signature, wchar_t side, const std::wstring& version, const std::wstring& failure);

// The plan's signature with the engines' version texts that the run's
// workers read (`b`: engine B's pass, with two engines); a side none of
// whose workers greeted stays unknown. What the rerun state and the results
// file keep of a finished run.
RunSignature SignatureAfterRun(const Plan& plan, const RunOutcome& a, const RunOutcome* b = nullptr);

}  // namespace batch
