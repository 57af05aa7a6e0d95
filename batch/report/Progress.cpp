/*
 * Shows a run's progress: on a console one line that is redrawn, otherwise finished case lines in
 * order. Starts, ends and new counts arrive from the callers, while a ticker thread redraws each
 * second so that the clock moves between them. They share the counts and the map of running cases,
 * which are touched only under lock_.
 */
#include "batch/report/Progress.h"

#include <chrono>

#include "batch/report/Report.h"
#include "batch/report/ReportText.h"

namespace batch {

LiveProgress::LiveProgress(ConsoleStream& out, const std::vector<Case>& cases, bool two)
    : out_(out), cases_(cases), two_(two), began_(GetTickCount64()) {
    // Started in the body, when every member the thread reads has been initialised.
    if (out_.IsConsole()) ticker_ = std::thread([this] { Tick(); });
}

LiveProgress::~LiveProgress() {
    {
        // Set under the lock so that the ticker cannot miss it between testing the flag and going
        // to sleep. The lock is released before the join, because the ticker needs it to finish.
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (ticker_.joinable()) ticker_.join();
}

void LiveProgress::Started(size_t index, bool sideB) {
    if (!out_.IsConsole()) return;
    std::lock_guard<std::mutex> guard(lock_);
    // The side is part of the key, as one case can be running on A and B at once.
    running_[{sideB, index}] = GetTickCount64();
}

void LiveProgress::Ended(size_t index, bool sideB) {
    if (!out_.IsConsole()) return;
    std::lock_guard<std::mutex> guard(lock_);
    running_.erase({sideB, index});
}

void LiveProgress::Show(const std::wstring& counts, size_t done, size_t total) {
    if (!out_.IsConsole()) return;
    std::lock_guard<std::mutex> guard(lock_);
    counts_ = counts;
    done_ = done;
    total_ = total;
    Draw();
}

void LiveProgress::Draw() {
    if (counts_.empty() && running_.empty()) return;  // nothing has happened yet
    const ULONGLONG now = GetTickCount64();
    const double seconds = static_cast<double>(now - began_) / 1000.0;
    std::wstring line = counts_.empty() ? L"0/" + std::to_wstring(cases_.size()) : counts_;
    line += L"  " + Clock(seconds) + L" elapsed";
    // The case running longest, where one has run long.
    const std::pair<const std::pair<bool, size_t>, ULONGLONG>* longest = nullptr;
    // The earliest start is the longest run.
    for (const auto& entry : running_)
        if (!longest || entry.second < longest->second) longest = &entry;
    if (longest && longest->first.second < cases_.size()) {
        const std::wstring name =
            (two_ ? (longest->first.first ? L"B: " : L"A: ") : L"") + cases_[longest->first.second].name;
        const std::wstring text = LongCaseText(name, static_cast<double>(now - longest->second) / 1000.0);
        if (!text.empty()) line += L"  " + text;
    }
    // Last: where the console is narrow, the time left goes first.
    if (done_ > 0 && done_ < total_)
        line += L"  " + Clock(seconds / static_cast<double>(done_) * static_cast<double>(total_ - done_)) + L" left";
    out_.Redraw(line);
}

// Nothing may leave the thread: a redraw that fails is only a line not drawn.
void LiveProgress::Tick() {
    try {
        // The wait gives up the lock while sleeping, so callers are not held up; Draw runs with it
        // held again.
        std::unique_lock<std::mutex> guard(lock_);
        while (!wake_.wait_for(guard, std::chrono::seconds(1), [this] { return stopping_; })) Draw();
    } catch (...) {
    }
}

std::wstring LongCaseText(const std::wstring& name, double seconds) {
    if (seconds < LiveProgress::kLongCaseSeconds) return std::wstring();
    return L"running " + Clock(seconds) + L" " + name;
}

std::function<void(const std::vector<CaseResult>&, size_t)> ProgressReporter(ConsoleStream& out,
                                                                             const std::vector<Case>& cases,
                                                                             size_t* written, LiveProgress& live) {
    // Holds references to out, cases and live, so the returned function must not outlive them.
    return [&out, &cases, &live, written](const std::vector<CaseResult>& results, size_t index) {
        if (out.IsConsole()) {
            // Removed before the redraw, or the line could still name this case as running.
            live.Ended(index);
            const Counts n = Count(results);
            live.Show(ProgressCounts(n, results.size()), results.size() - n.Unfinished(), results.size());
            return;
        }
        // Cases may end out of order: if the first and third are done, only the first is written,
        // and the end of the second releases both others.
        while (written && *written < results.size() && results[*written].finished) {
            out.Write(CaseLine(cases[*written], results[*written]));
            ++*written;
        }
    };
}

}  // namespace batch
