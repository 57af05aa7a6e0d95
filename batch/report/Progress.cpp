/*
 * Builds the callback that shows a run's progress: on a console it redraws one line from the
 * results, otherwise it writes the finished case lines that have no unfinished case before them.
 */
#include "batch/report/Progress.h"

#include <windows.h>

#include "batch/report/Report.h"

namespace batch {

std::function<void(const std::vector<CaseResult>&, size_t)> ProgressReporter(ConsoleStream& out,
                                                                             const std::vector<Case>& cases,
                                                                             size_t* written,
                                                                             const std::wstring& pass) {
    const ULONGLONG began = GetTickCount64();
    // `out` and `cases` are held by reference and `written` as a pointer, so they must outlive the
    // returned function.
    return [&out, &cases, pass, began, written](const std::vector<CaseResult>& results, size_t) {
        if (out.IsConsole()) {
            const double seconds = static_cast<double>(GetTickCount64() - began) / 1000.0;
            out.Redraw((pass.empty() ? L"" : pass + L"  ") + ProgressLine(results, seconds));
            return;
        }
        while (written && *written < results.size() && results[*written].finished) {
            out.Write(CaseLine(cases[*written], results[*written]));
            ++*written;
        }
    };
}

}  // namespace batch
