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

}  // namespace
