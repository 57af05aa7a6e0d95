#pragma once
// What the console shows while cases run: on a console one progress line
// redrawn; redirected, the case lines in path order as they become final.
#include <functional>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Results.h"
#include "batch/report/Console.h"

namespace batch {

// To be called, under a lock, as each case ends. Redirected, the case lines
// go out up to the first case still running; `written` counts them (for the
// lines the caller writes after an interrupted run). A pass of two engines
// (`pass`: "A" or "B", `written` null) shows only its progress: its lines
// come with the pairs.
std::function<void(const std::vector<CaseResult>&, size_t)> ProgressReporter(ConsoleStream& out,
                                                                             const std::vector<Case>& cases,
                                                                             size_t* written,
                                                                             const std::wstring& pass = L"");

}  // namespace batch
