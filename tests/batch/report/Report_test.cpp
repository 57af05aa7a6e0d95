// The run's reports as the runner writes them from its cases and results:
// the final report and the JUnit report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/report/Progress.h"
#include "batch/report/Report.h"

namespace {

// A worker that could not make its window is said once, in both reports.
TEST(ReportTest, AWorkerWithoutAWindowIsSaidOnceInBothReports) {
    batch::Case c;
    c.name = L"a.xml";
    batch::CaseResult r;
    r.finished = true;
    batch::RunFacts facts;
    facts.progId = L"DovReken.DovData";
    facts.windowFailure = L"the worker could not create its hidden window";
    const std::vector<batch::Case> cases(3, c);
    const std::vector<batch::CaseResult> results(3, r);
    const std::wstring report = batch::FinalReport(cases, results, facts, false);
    const size_t at = report.find(L"\nNote: the worker could not create its hidden window\n");
    ASSERT_NE(std::wstring::npos, at) << testing::PrintToString(report);
    EXPECT_EQ(std::wstring::npos, report.find(L"Note:", at + 2));
    EXPECT_NE(std::wstring::npos, batch::JUnitReport(cases, results, facts)
                                      .find(L"<property name=\"engine.window\" value=\"the worker could not create"));
    facts.windowFailure.clear();
    EXPECT_EQ(std::wstring::npos, batch::FinalReport(cases, results, facts, false).find(L"Note:"));
}

// An interrupted run (or a merge of a shard that was) says what is true of
// its cases: how many did not run, or that every one had run.
TEST(ReportTest, AnInterruptedRunSaysWhatDidNotRun) {
    batch::Case c;
    c.name = L"a.xml";
    batch::CaseResult done;
    done.finished = true;
    const batch::CaseResult notRun;
    const struct {
        std::vector<batch::CaseResult> results;
        const wchar_t* line;
    } rows[] = {
        {{done, notRun, notRun}, L"\nInterrupted: 2 cases not run\n"},
        {{done, notRun}, L"\nInterrupted: 1 case not run\n"},
        {{done, done}, L"\nInterrupted after every case had run\n"},
    };
    for (const auto& row : rows) {
        const std::vector<batch::Case> cases(row.results.size(), c);
        const std::wstring report = batch::FinalReport(cases, row.results, batch::RunFacts(), true);
        EXPECT_NE(std::wstring::npos, report.find(row.line)) << testing::PrintToString(report);
        EXPECT_EQ(std::wstring::npos, report.find(L"0 cases not run"));
    }
}

std::wstring LastLine(const std::wstring& report) {
    const size_t end = report.size() - 1;  // the last line's break
    return report.substr(report.rfind(L'\n', end - 1) + 1, end - report.rfind(L'\n', end - 1) - 1);
}

// The last line is the verdict: passed, failed, not run (where cases did not
// run) and the gate's verdict where there is one; the line above it names
// only the outcomes that occurred.
TEST(ReportTest, TheLastLineIsTheVerdict) {
    batch::Case c;
    c.name = L"a.xml";
    auto finished = [](batch::Outcome o) {
        batch::CaseResult r;
        r.finished = true;
        r.outcome = o;
        return r;
    };
    batch::SuiteSpeed passedGate, failedGate;
    passedGate.gate = failedGate.gate = true;
    passedGate.counted = 1;
    failedGate.counted = 0;  // compared nothing
    const struct {
        std::vector<batch::CaseResult> results;
        bool interrupted;
        const batch::SuiteSpeed* speed;
        std::wstring last, above;
    } rows[] = {
        {{finished(batch::Outcome::Passed)}, false, nullptr, L"1 passed, 0 failed", L"Bitness: 64-bit"},
        {{finished(batch::Outcome::Passed), finished(batch::Outcome::Crashed), batch::CaseResult()},
         true,
         nullptr,
         L"1 passed, 1 failed, 1 not run",
         L"Passed 1; errors: 1 crashed"},
        {{finished(batch::Outcome::Passed), finished(batch::Outcome::Differs)},
         false,
         &passedGate,
         L"1 passed, 1 failed; speed gate passed",
         L"Passed 1; failed: 1 differ"},
        {{finished(batch::Outcome::Passed)},
         false,
         &failedGate,
         L"1 passed, 0 failed; speed gate failed",
         L"Bitness: 64-bit"},
    };
    batch::RunFacts facts;
    facts.progId = L"DovReken.DovData";
    facts.bitness = 64;
    for (const auto& row : rows) {
        const std::vector<batch::Case> cases(row.results.size(), c);
        const std::wstring report = batch::FinalReport(cases, row.results, facts, row.interrupted, 0, row.speed);
        EXPECT_EQ(row.last, LastLine(report)) << testing::PrintToString(report);
        EXPECT_EQ(row.above, LastLine(report.substr(0, report.size() - row.last.size() - 1)));
    }
}

// The progress line's parts: a case is named once it has run long; two
// engines count pairs.
TEST(ReportTest, TheProgressLineNamesALongCaseAndCountsPairs) {
    EXPECT_EQ(L"", batch::LongCaseText(L"a.xml", 2.9));
    EXPECT_EQ(L"running 0:12 sub\\a.xml", batch::LongCaseText(L"sub\\a.xml", 12.4));
    EXPECT_EQ(L"3/10 pairs  same 2  not the same 1", batch::PairProgressCounts(2, 1, 10));
    batch::Counts n;
    n.Add(batch::Outcome::Passed);
    n.Add(batch::Outcome::Differs);
    n.Add(batch::Outcome::Crashed);
    n.Add(batch::Outcome::NotRun);
    EXPECT_EQ(L"3/4  passed 1  failed 1  errors 1", batch::ProgressCounts(n, 4));
}

}  // namespace
