// The table of paths (which fields changed, in how many cases, by how much)
// and the rule lines that matched nothing, as the console, JUnit and the
// page show them, from hand-made results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/report/HtmlReport.h"
#include "batch/report/PairReport.h"
#include "batch/report/PathTable.h"
#include "batch/report/Report.h"
#include "platform/com/ComInit.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/FileBytes.h"

namespace {

using batch::PathStat;

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

std::string Utf8(const std::wstring& text) { return testsupport::Utf8(text); }

PathStat Stat(const wchar_t* path, size_t count, std::optional<double> off = std::nullopt,
              std::optional<double> relative = std::nullopt) {
    return {path, count, off, relative};
}

batch::CaseResult Finished(batch::Outcome outcome, std::vector<PathStat> paths) {
    batch::CaseResult r;
    r.finished = true;
    r.outcome = outcome;
    r.compared = true;
    r.paths = std::move(paths);
    return r;
}

std::vector<batch::Case> Named(size_t n) {
    std::vector<batch::Case> cases(n);
    for (size_t i = 0; i < n; ++i) cases[i].name = L"c" + std::to_wstring(i) + L".xml";
    return cases;
}

// A case counts once per path however many differences it has there; the
// largest differences are the largest of any case; only cases that did not
// pass count (an accepted output passed); most cases first, then by path.
TEST(PathTableTest, CasesAreCountedPerPathWithTheLargestDifferences) {
    const std::vector<batch::CaseResult> results = {
        Finished(batch::Outcome::Differs, {Stat(L"/u/r/@bedrag", 3, 0.07, 5.6e-05), Stat(L"/u/kop/text()", 1)}),
        Finished(batch::Outcome::Differs, {Stat(L"/u/r/@bedrag", 1, 0.5, 1e-06)}),
        Finished(batch::Outcome::WrongCode, {Stat(L"/u/a", 1)}),
        Finished(batch::Outcome::Passed, {Stat(L"/u/kop/text()", 2)}),  // --accept wrote it
        batch::CaseResult(),                                            // not run
    };
    const std::vector<PathStat> table = batch::PathTable(results);
    ASSERT_EQ(3u, table.size());
    EXPECT_EQ(L"/u/r/@bedrag", table[0].path);
    EXPECT_EQ(2u, table[0].count);
    EXPECT_EQ(0.5, table[0].largest);
    EXPECT_EQ(5.6e-05, table[0].largestRelative);
    EXPECT_EQ(L"/u/a", table[1].path);  // one case each: by path
    EXPECT_EQ(L"/u/kop/text()", table[2].path);
    EXPECT_EQ(1u, table[2].count);
    EXPECT_FALSE(table[2].largest);

    EXPECT_EQ(
        L"\nDifferences by path (cases, largest off, largest relative):\n"
        L"  /u/r/@bedrag   2  0.5  5.6e-05\n"
        L"  /u/a           1\n"
        L"  /u/kop/text()  1\n",
        batch::PathSection(table));
    EXPECT_EQ(L"", batch::PathSection({}));
}

// The console's section is short: the first 20 paths and how many more; it
// stands before the counts, and the verdict stays the last line; a run
// without differences has none.
TEST(PathTableTest, TheConsoleListsTheFirstPathsBeforeTheCounts) {
    std::vector<batch::CaseResult> results;
    for (int i = 0; i < 23; ++i)
        results.push_back(Finished(batch::Outcome::Differs, {Stat((L"/u/v" + std::to_wstring(100 + i)).c_str(), 1)}));
    const std::wstring report = batch::FinalReport(Named(results.size()), results, batch::RunFacts(), false);
    const size_t at = report.find(L"\nDifferences by path");
    ASSERT_NE(std::wstring::npos, at) << Utf8(report);
    EXPECT_TRUE(Contains(report, L"  /u/v119  1\n  ... 3 more paths\n\nEngine: ")) << Utf8(report);
    EXPECT_FALSE(Contains(report, L"/u/v120  1"));
    EXPECT_EQ(L"0 passed, 23 failed\n", report.substr(report.rfind(L'\n', report.size() - 2) + 1));

    const std::vector<batch::CaseResult> passed(2, Finished(batch::Outcome::Passed, {}));
    EXPECT_FALSE(Contains(batch::FinalReport(Named(2), passed, batch::RunFacts(), false), L"by path"));
}

// Two engines: every pair's paths, A against B, in the console, the JUnit
// suite's output (with the rule lines that matched nothing) and the page.
TEST(PathTableTest, TwoEnginesShowThePathsOfThePairs) {
    platform::ComInit com;
    std::vector<batch::PairResult> pairs(3);
    pairs[0].outcome = batch::PairOutcome::Differ;
    pairs[0].paths = {Stat(L"/u/@v", 2, 1.5, 0.25)};
    pairs[0].differences = {{L"/u/@v", L"6", L"7.5"}};
    pairs[1].outcome = batch::PairOutcome::Differ;
    pairs[1].paths = {Stat(L"/u/@v", 1, 0.01, 0.5), Stat(L"/u/<i>", 1)};
    pairs[1].differences = {{L"/u/@v", L"0.02", L"0.03"}};
    pairs[2].outcome = batch::PairOutcome::Same;
    batch::RunFacts a;
    a.rules = {{L"rekenbatch.rules:1", L"//u ignore", 3, true},
               {L"rekenbatch.rules:2", L"//datum ignore", 3, false},
               {L"r.rules:1", L"//x present", 0, false}};  // in force for no compared case
    const std::vector<batch::Case> cases = Named(3);

    const std::wstring console = batch::PairFinalReport(cases, pairs, a, {}, false);
    EXPECT_TRUE(Contains(console,
                         L"\nDifferences by path (cases, largest off, largest relative):\n"
                         L"  /u/@v   2  1.5  0.5\n  /u/<i>  1\n\nA: "))
        << Utf8(console);

    const std::wstring junit = batch::PairJUnitReport(cases, pairs, a, {});
    EXPECT_TRUE(Contains(junit,
                         L"    </testcase>\n    <system-out>Differences by path (cases, largest off, largest "
                         L"relative):\n  /u/@v   2  1.5  0.5\n  /u/&lt;i&gt;  1\n\nRule lines that matched "
                         L"nothing:\n  rekenbatch.rules:2: //datum ignore matched nothing in 3 cases\n"
                         L"</system-out>\n  </testsuite>"))
        << Utf8(junit);
    platform::XmlDocument parsed;
    EXPECT_NO_THROW(parsed.LoadFromText(junit));

    const std::wstring page = batch::HtmlAgainstReport(cases, pairs, a, {}, cases);
    EXPECT_TRUE(Contains(page,
                         L"<button type=\"button\" class=\"path\" data-path=\"/u/@v\" aria-pressed=\"false\">"
                         L"/u/@v</button></th><td class=\"n\">2</td><td class=\"n\">1.5</td><td "
                         L"class=\"n\">0.5</td>"))
        << Utf8(page);
    EXPECT_TRUE(Contains(page,
                         L"data-path=\"/u/&lt;i&gt;\" aria-pressed=\"false\">/u/&lt;i&gt;</button></th><td "
                         L"class=\"n\">1</td><td class=\"n\">\u2013</td>"));
    EXPECT_TRUE(Contains(page, L" data-paths=\"/u/@v\""));
    EXPECT_TRUE(Contains(page, L" data-paths=\"/u/@v /u/&lt;i&gt;\""));
    EXPECT_TRUE(Contains(page, L"<button type=\"button\" id=\"any-path\" hidden>any path</button>"));
    EXPECT_TRUE(Contains(page,
                         L"<li><code>rekenbatch.rules:2</code>: <code>//datum ignore</code> matched nothing "
                         L"in 3 cases</li>"));
    EXPECT_FALSE(Contains(page, L"//u ignore")) << "a rule that matched is not listed";
    EXPECT_FALSE(Contains(page, L"//x present")) << "nor one that judged no case";
}

// Without differences and without unmatched rules there is neither section,
// in no report.
TEST(PathTableTest, NoDifferencesNoSections) {
    platform::ComInit com;
    const std::vector<batch::CaseResult> results(2, Finished(batch::Outcome::Passed, {}));
    batch::RunFacts facts;
    facts.rules = {{L"rekenbatch.rules:1", L"//u ignore", 2, true}};
    const std::vector<batch::Case> cases = Named(2);
    EXPECT_FALSE(Contains(batch::JUnitReport(cases, results, facts), L"<system-out>"));
    const std::wstring page = batch::HtmlReport(cases, results, facts);
    EXPECT_FALSE(Contains(page, L"id=\"paths\""));
    EXPECT_FALSE(Contains(page, L"id=\"unmatched-rules\""));
    EXPECT_FALSE(Contains(page, L"id=\"any-path\""));
    EXPECT_FALSE(Contains(page, L"data-paths="));
    EXPECT_TRUE(batch::UnmatchedRules(facts.rules).empty());
}

}  // namespace
