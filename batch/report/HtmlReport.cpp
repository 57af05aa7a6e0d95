/*
 * Builds the page of a run on one engine as one string, from top to bottom: heading, summary,
 * paths, filter bar, case table and the JSON handed to PageEnd. Results are settled first; then
 * SingleDetail collects what a case can unfold to and SingleRow writes its row, with a button only
 * where there are details. The bodies behind the buttons are gathered aside and handed to
 * TableEnd. One document budget runs through the rows, so their order decides which cases show
 * documents.
 */
#include "batch/report/HtmlReport.h"

#include "batch/report/HtmlDocuments.h"
#include "batch/report/HtmlPage.h"
#include "batch/report/PathTable.h"
#include "batch/report/ReportText.h"

namespace batch {

using namespace html;

namespace {

// An unfinished result is a case that did not run.
CaseResult Settled(const CaseResult& r) {
    if (r.finished) return r;
    CaseResult out = r;
    out.outcome = Outcome::NotRun;
    // A message already there is kept, as it may tell why the case has no finished result.
    if (out.message.empty()) out.message = kNotRunMessage;
    return out;
}

// What a case's details hold: empty for a case that passed as it stood.
CaseDetail SingleDetail(size_t i, const Case& c, const CaseResult& r, const HtmlOptions& options,
                        DocumentBudget& budget) {
    CaseDetail detail;
    // Empty details mean no button and no template. A passed case whose expected output was
    // created or changed goes on, so that its file is named.
    if (r.outcome == Outcome::Passed && r.accepted == Accepted::No) return detail;
    detail.Add(MessageBlock(L"", r.message));
    if (!r.rawOutput.empty())
        detail.Add(L"<p>The engine's text is kept in <code>" + HtmlEscape(r.rawOutput) + L"</code></p>\n");
    if (r.accepted == Accepted::Created || r.accepted == Accepted::Changed)
        detail.Add(L"<p>Expected output " + std::wstring(r.accepted == Accepted::Created ? L"created" : L"changed") +
                   L": <code>" + HtmlEscape(c.expected) + L"</code></p>\n");
    if (!r.differences.empty()) {
        // Only a case with listed differences draws on the budget. With maxDocuments at 2, the
        // third such case that differs gets false here and raises leftOut to 1.
        const bool show = budget.Take(r.outcome == Outcome::Differs, options.maxDocuments);
        detail.Add(DifferenceList(r.differences, r.differenceTotal));
        // Added to `page` alone, since `plain` is written into the row itself. The name made from
        // the index is distinct for each case: index 7 gives d7.
        detail.page += DocumentsBlock(r.differences, show, L"d" + std::to_wstring(i), L"Expected", c.expected,
                                      L"Actual", c.output, options);
    }
    return detail;
}

std::wstring SingleRow(size_t i, const Case& c, const CaseResult& r, const CaseDetail& detail) {
    const OutcomeRow<Outcome>& w = RowOf(r.outcome);
    std::wstring tag = w.tag;
    // Only the words shown change; colour and `data-o` still follow the outcome, so the row keeps
    // the key under which the filter bar counts it.
    if (r.accepted == Accepted::Created) tag = L"CREATED";
    if (r.accepted == Accepted::Changed) tag = L"CHANGED";
    std::wstring first = FirstDifference(r.differences, r.differenceTotal, L"expected", L"actual");
    // With no difference to quote, a case that did not pass shows the start of its message
    // instead.
    if (r.differences.empty() && r.outcome != Outcome::Passed) first = FirstLine(r.message);
    const bool details = !detail.Empty();
    // The name and the first text are escaped here; `detail.plain` is markup already, and escaping
    // it would show its tags as text. Rows up to index 999 are listed at first, those from 1000 on
    // start hidden. A case that did not run gets a dash, as it has no time to show.
    return L"<tr class=\"case " + std::wstring(ColourClass(w.kind)) + L"\" data-o=\"" + w.key + L"\"" +
           (r.numericOnly ? L" data-numeric=\"1\"" : L"") + PathsAttribute(CountedPaths(r)) +
           (i >= kListLimit ? L" hidden" : L"") + L"><td class=\"tag\">" + tag + NumericMark(r.numericOnly) +
           L"</td><td class=\"name\">" + HtmlEscape(c.name) + L"</td><td class=\"t\">" +
           (r.outcome == Outcome::NotRun ? std::wstring(L"\u2013") : Seconds(r.elapsedMilliseconds)) +
           L"</td><td class=\"first\">" + HtmlEscape(first) + (details ? NoScriptDetails(detail.plain) : L"") +
           L"</td><td>" + (details ? DetailButton(i) : L"") + L"</td></tr>\n";
}

}  // namespace

std::wstring HtmlReport(const std::vector<Case>& cases, const std::vector<CaseResult>& results, const RunFacts& facts,
                        const HtmlOptions& options) {
    const Counts n = Count(results);
    const std::vector<FilterItem> items = FilterItems(n);
    std::vector<CaseResult> settled;
    settled.reserve(results.size());
    for (const CaseResult& r : results) settled.push_back(Settled(r));
    const size_t passed = n[Outcome::Passed];
    // Whatever did not pass counts as failed, a case that did not run included: of 10 cases with 7
    // passed, 2 differing and 1 not run, 3 failed. The subtraction is unsigned, so there must not
    // be more passes than cases.
    const size_t failed = cases.size() - passed;

    std::wstring title = L"RekenBatch " + facts.identity + L": " + std::to_wstring(passed) + L" passed, " +
                         std::to_wstring(failed) + L" failed";
    std::wstring h = PageStart(title);
    h += PageHeader(L"RekenBatch " + HtmlEscape(facts.identity),
                    std::to_wstring(passed) + L" passed, " + std::to_wstring(failed) + L" failed", failed == 0);
    h += L"<div class=\"summary\">\n<table class=\"facts\" id=\"facts\">\n" + EngineFacts(facts, L"") +
         RunFactRows(facts) + L"</table>\n" + CountsTable(items) + L"</div>\n";
    size_t numeric = 0;
    for (const CaseResult& r : settled) numeric += r.numericOnly ? 1 : 0;
    const std::vector<PathStat> paths = PathTable(settled);
    h += PathsSection(paths) + UnmatchedRulesSection(facts.rules);
    h += FilterBar(items, cases.size(), 0, numeric, !paths.empty());

    std::wstring templates;
    DocumentBudget budget;
    h += L"<table id=\"cases\">\n<colgroup><col class=\"w-outcome\"><col class=\"w-case\"><col "
         L"class=\"w-time\"><col><col class=\"w-button\"></colgroup>\n"
         L"<thead><tr><th>Outcome</th><th>Case</th><th>Engine time</th>"
         L"<th>First difference or message</th><th><span class=\"vh\">Details</span></th></tr></thead>\n<tbody>\n";
    // Cases and results pair up by index, so the loop ends with the shorter list.
    for (size_t i = 0; i < cases.size() && i < settled.size(); ++i) {
        const CaseDetail detail = SingleDetail(i, cases[i], settled[i], options, budget);
        h += SingleRow(i, cases[i], settled[i], detail);
        // The index given to the template is the one the row's button got, which ties the two
        // together.
        if (!detail.Empty()) templates += Template(i, detail.page);
    }
    // Has to follow the loop: only then are the count of cases left without documents and the
    // templates complete.
    h += TableEnd(budget, L"documents", L"cases", options, templates);
    const std::wstring json = L"{\"kind\":\"single\",\"cases\":" + std::to_wstring(cases.size()) + L",\"passed\":" +
                              std::to_wstring(passed) + L",\"failed\":" + std::to_wstring(failed) +
                              L",\"good\":[\"passed\"],\"listLimit\":" + std::to_wstring(kListLimit) + L",\"counts\":" +
                              JsonCounts(items) + L",\"numericOnly\":" + std::to_wstring(numeric) + L",\"paths\":" +
                              std::to_wstring(paths.size()) + L",\"engine\":" + JsonFacts(facts) + L"}";
    return h + PageEnd(json);
}

}  // namespace batch
