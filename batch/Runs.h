#pragma once
// A planned run from its first worker to its exit code: the session of one
// engine or two, what the console shows, the reports and the rerun state.
#include <windows.h>

#include "batch/Plan.h"

namespace batch {

// Needs COM on the calling thread. `cancel` is set by Ctrl+C; closing `job`
// ends any worker still alive.
int RunPlan(const Plan& plan, HANDLE cancel, HANDLE job);

}  // namespace batch
