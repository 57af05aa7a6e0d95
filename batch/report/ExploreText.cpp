// The console's, finding.txt's and JUnit's words for an explored run.
#include <algorithm>
#include <string>

#include "batch/cases/Cases.h"
#include "batch/judge/Outcomes.h"
#include "batch/report/ExploreReport.h"
#include "batch/report/ReportText.h"

namespace batch {

// The page of an explored run finds a kept finding's files through these three functions.
// ExploreFindingText repeats the two answer names as literals, so a changed name has to be changed
// there as well.
std::wstring FoundInput(const std::wstring& folder) { return folder + L"\\case.xml"; }
std::wstring FoundAnswerA(const std::wstring& folder) { return folder + L"\\case.expected.xml"; }
std::wstring FoundAnswerB(const std::wstring& folder) { return folder + L"\\case.B_out.xml"; }

namespace {

// With no output folder set there is nothing to be relative to, so the folder is then shown as it
// is.
std::wstring Shown(const ExploreReport& r, const std::wstring& folder) {
    return r.out.empty() ? folder : RelativePath(folder, r.out);
}

}  // namespace

// Lines here end in a bare line feed, unlike ExploreFindingText. A finding reads, for example,
// "FOUND    sig  (2 of 500 inputs, first at 17; shrunk in 40 candidates; not kept)", where 500 is
// the number explored and not the number planned.
std::wstring ExploreConsoleText(const ExploreReport& r) {
    std::wstring report;
    const std::wstring tried = std::to_wstring(r.explored);
    for (const ExploreFinding& f : r.findings) {
        report += L"FOUND    " + f.signature + L"  (" + std::to_wstring(f.hits) + L" of " + tried +
                  L" inputs, first at " + std::to_wstring(f.first);
        // The budget is mentioned only for a finding that was shrunk; for the others `calls` and
        // `exhausted` are not read.
        if (f.shrunk)
            report += L"; shrunk in " + std::to_wstring(f.calls) + L" candidates" +
                      (f.exhausted ? L", the budget ran out" : L"");
        // Both arms close the parenthesis that was opened after the signature, so anything added
        // to the line has to come before this.
        report += f.folder.empty() ? std::wstring(L"; not kept)\n") : L"; kept in " + Shown(r, f.folder) + L")\n";
    }
    if (r.interrupted) report += L"Interrupted: what was found and shrunk so far is kept\n";
    report += L"Explored " + tried + L" inputs derived from " + std::to_wstring(r.stored) + L" stored ones (seed " +
              std::to_wstring(r.seed) + L")" + (r.found.empty() ? std::wstring() : L"; found cases in " + r.found) +
              L"\n";
    report += tried + L" explored, " + std::to_wstring(r.findings.size()) +
              (r.findings.size() == 1 ? L" finding" : L" findings") + L"\n";
    return report;
}

// The text is shared: ExploreJUnitReport puts it in the body of a failure, so a change here shows
// up there too.
std::wstring ExploreFindingText(const ExploreReport& r, const ExploreFinding& f) {
    std::wstring text = L"Finding: " + f.signature + L"\r\n";
    // Zero shards means the run was not split, and then only the seed is written. Otherwise the
    // line reads like "Seed: 7 (shard 2/4 of 1000 inputs)", with the planned inputs and not the
    // explored ones.
    text += L"Seed: " + std::to_wstring(r.seed) +
            (r.shards == 0 ? std::wstring()
                           : L" (shard " + std::to_wstring(r.shard) + L"/" + std::to_wstring(r.shards) + L" of " +
                                 std::to_wstring(r.inputs) + L" inputs)") +
            L"\r\n";
    text += L"Derived inputs that showed it: " + std::to_wstring(f.hits) + L", the first of them input " +
            std::to_wstring(f.first) + L"\r\n";
    text += L"Derived from: " + f.from + L"\r\n";
    if (f.shrunk)
        text += L"Shrunk in " + std::to_wstring(f.calls) + L" candidates" +
                (f.exhausted ? L" (the budget ran out: the smallest so far)" : L"") + L"\r\n";
    // Only the answers that are there: none after Ctrl+C, none of a side that failed.
    auto answer = [](const CaseResult& c, const std::wstring& who, const wchar_t* file) {
        // The order of the tests matters: an output that exists is named first, and the outcome is
        // quoted only for a result that finished.
        if (c.output) return file + (L" is " + who + L"'s answer");
        if (!c.finished) return who + L" did not answer it again: the run was interrupted";
        return who + L" gave no answer (" + RowOf(c.outcome).tag + L")";
    };
    // A single engine's answer uses the file name that engine A's has in a run of two, and
    // `answer.b` is then not read.
    text += r.two ? answer(f.answer.a, L"engine A", L"case.expected.xml") + L"; " +
                        answer(f.answer.b, L"engine B", L"case.B_out.xml") + L".\r\n"
                  : answer(f.answer.a, L"the engine", L"case.expected.xml") + L".\r\n";
    return text;
}

// Each finding is a failed test case. One more case is added when the run was interrupted or found
// nothing, so the suite is never empty: no findings give 1 test and 0 failures, while 3 findings
// in an interrupted run give 4 tests, 3 failures and 1 error.
std::wstring ExploreJUnitReport(const ExploreReport& r, const RunFacts& facts) {
    const size_t n = r.findings.size();
    // An interrupted run is an error of its own: what it did not explore may hold findings.
    const size_t errors = r.interrupted ? 1 : 0;
    std::wstring x = JUnitHead(L"RekenBatch " + facts.identity + L" explore", facts,
                               n + (n == 0 || r.interrupted ? 1 : 0), n, errors);
    // The head leaves the properties element open; these entries have to come before
    // kJUnitPropertiesEnd closes it.
    x += JUnitProperty(L"explore.seed", std::to_wstring(r.seed));
    x += JUnitProperty(L"explore.inputs", std::to_wstring(r.explored));
    x += kJUnitPropertiesEnd;
    if (r.interrupted) {
        const std::wstring said = L"the run was interrupted: " + std::to_wstring(r.explored) + L" inputs explored";
        x += L"    <testcase classname=\"explore\" name=\"exploring\">\n";
        x += JUnitProblem(L"error", L"interrupted", said, said + L"\r\n");
        x += L"    </testcase>\n";
    } else if (n == 0) {
        x += L"    <testcase classname=\"explore\" name=\"no finding\"/>\n";
    }
    for (const ExploreFinding& f : r.findings) {
        x += L"    <testcase classname=\"explore\" name=\"" + XmlEscape(f.signature, true) + L"\">\n";
        x += JUnitProblem(L"failure", L"finding", f.signature + L" (" + std::to_wstring(f.hits) + L" inputs)",
                          ExploreFindingText(r, f) + (f.folder.empty() ? L"" : L"Kept as: " + f.folder + L"\r\n"));
        x += L"    </testcase>\n";
    }
    return x + kJUnitTail;
}

}  // namespace batch
