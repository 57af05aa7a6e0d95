#pragma once
// What the console shows while cases run: on a console one progress line
// redrawn as cases end and once a second meanwhile; redirected, the case
// lines in path order as they become final.
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Results.h"
#include "batch/report/Console.h"

namespace batch {

// The progress line of a console: the counts as the caller last gave them,
// the time since the start and the time left, and a case that has run for
// longer than kLongCaseSeconds, the longest. Redrawn at least once a second
// until it is destroyed; redirected, it draws nothing and starts no thread.
class LiveProgress {
public:
    static constexpr double kLongCaseSeconds = 3;

    // `two`: the cases run on engines A and B, and a running case is named with its side.
    LiveProgress(ConsoleStream& out, const std::vector<Case>& cases, bool two = false);
    ~LiveProgress();
    LiveProgress(const LiveProgress&) = delete;
    LiveProgress& operator=(const LiveProgress&) = delete;

    // A worker was handed the case; it has ended. Any thread.
    void Started(size_t index, bool sideB = false);
    void Ended(size_t index, bool sideB = false);
    // "12/40  passed 10  failed 1  errors 1", with how many are done of how many. Any thread.
    void Show(const std::wstring& counts, size_t done, size_t total);

private:
    void Draw();  // under lock_
    void Tick();

    ConsoleStream& out_;
    const std::vector<Case>& cases_;
    const bool two_;
    const ULONGLONG began_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::wstring counts_;
    size_t done_ = 0, total_ = 0;
    std::map<std::pair<bool, size_t>, ULONGLONG> running_;  // (side B, case): since
    std::thread ticker_;
};

// "running 0:12 sub\slow.xml" for the longest-running case past kLongCaseSeconds; empty when none is.
std::wstring LongCaseText(const std::wstring& name, double seconds);

// To be called, under a lock, as each case ends. Redirected, the case lines
// go out up to the first case still running; `written` counts them (for the
// lines the caller writes after an interrupted run). On a console the counts
// go to `live`.
std::function<void(const std::vector<CaseResult>&, size_t)> ProgressReporter(ConsoleStream& out,
                                                                             const std::vector<Case>& cases,
                                                                             size_t* written, LiveProgress& live);

}  // namespace batch
