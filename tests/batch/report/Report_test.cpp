// The run's reports as the runner writes them from its cases and results:
// the final report and the JUnit report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/cases/Cases.h"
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

}  // namespace
