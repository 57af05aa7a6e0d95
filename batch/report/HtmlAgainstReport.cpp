/*
 * Builds the HTML page that sets two engines' results for the same cases side by side.
 * HtmlAgainstReport counts the pairs and sums their times for the summary, then goes through the
 * cases once, making each one's details before its row, because the row needs to know whether
 * there are any. The details' page form is collected apart and written after the table, tied to
 * the row's button by the case's index. Cases, pairs, B's cases and the speed results are matched
 * by position alone, so all four have to be in the same order. One document budget is passed
 * through the whole loop and read again at the table's end.
 */
#include "batch/report/HtmlReport.h"

#include <optional>

#include "batch/report/HtmlChart.h"
#include "batch/report/HtmlDocuments.h"
#include "batch/report/HtmlPage.h"
#include "batch/report/PairReport.h"
#include "batch/report/PathTable.h"
#include "batch/judge/PairTimes.h"
#include "batch/report/ReportText.h"

namespace batch {

using namespace html;

namespace {

// B's time divided by A's, so a value above 1 means that B took longer: 200 ms against 300 ms
// gives 1.5. A time of zero for A would divide by zero and gives a dash instead.
std::wstring Ratio(std::uint64_t a, std::uint64_t b) {
    if (a == 0) return L"\u2013";
    return RatioText(static_cast<double>(b) / static_cast<double>(a));
}

// Both sides need a time; a case that only one engine ran gets a dash.
std::wstring Ratio(const CaseResult& a, const CaseResult& b) {
    if (!Timed(a) || !Timed(b)) return L"\u2013";
    return Ratio(a.elapsedMilliseconds, b.elapsedMilliseconds);
}

// The one line that the row shows. A message of the pair itself goes before anything its outcome
// would say, and an outcome without a case here leaves the cell empty.
std::wstring PairFirst(const PairResult& p) {
    if (!p.message.empty()) return FirstLine(p.message);
    switch (p.outcome) {
        case PairOutcome::Differ: return FirstDifference(p.differences, p.differenceTotal, L"A", L"B");
        case PairOutcome::CodeDiffers:
            return L"result code A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode);
        case PairOutcome::OnlyAFailed: return L"A: " + FirstLine(p.a.message);
        case PairOutcome::OnlyBFailed: return L"B: " + FirstLine(p.b.message);
        case PairOutcome::BothFailed: return L"A: " + FirstLine(p.a.message) + L"; B: " + FirstLine(p.b.message);
        default: return L"";
    }
}

// What a pair's details hold: empty for the same answers. `outputB`: B's output file.
CaseDetail PairDetail(size_t i, const Case& c, const std::wstring& outputB, const PairResult& p,
                      const HtmlOptions& options, DocumentBudget& budget) {
    CaseDetail detail;
    // An empty detail is what keeps the row without a button and the page without a template for
    // this case.
    if (p.outcome == PairOutcome::Same) return detail;
    detail.Add(MessageBlock(L"", p.message));
    if (p.outcome == PairOutcome::CodeDiffers)
        detail.Add(L"<p>Result code: A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode) +
                   L"</p>\n");
    // An engine that failed without a message still gets a line, since MessageBlock returns
    // nothing for an empty text.
    if (EngineFailed(p.a)) detail.Add(MessageBlock(L"A: ", p.a.message.empty() ? L"failed" : p.a.message));
    if (EngineFailed(p.b)) detail.Add(MessageBlock(L"B: ", p.b.message.empty() ? L"failed" : p.b.message));
    if (!p.differences.empty()) {
        // Only outputs of this run: a file that an earlier run left is not this run's answer.
        const bool show = budget.Take(p.outcome == PairOutcome::Differ && !outputB.empty() && p.a.output && p.b.output,
                                      options.maxDocuments);
        // Added to both forms of the details, whereas the documents below are appended to `page`
        // alone: the list in `plain` is what a reader without JavaScript gets.
        detail.Add(DifferenceList(p.differences, p.differenceTotal, true));
        detail.page +=
            DocumentsBlock(p.differences, show, L"d" + std::to_wstring(i), L"A:", c.output, L"B:", outputB, options);
    }
    return detail;
}

// B/A over the suite and, under a gate, its verdict.
std::wstring SpeedRows(const SuiteSpeed& s) {
    // With no case timed on both engines the ratio is not printed at all. The interval needs at
    // least two timed cases, as a single value has no spread.
    std::wstring text = s.counted == 0 ? std::wstring(L"no case could be timed on both engines")
                                       : RatioText(s.ratio) + L" over " + std::to_wstring(s.counted) + L" timed cases";
    if (s.counted >= 2) text += L" (95 % interval " + RatioText(s.low) + L" to " + RatioText(s.high) + L")";
    std::wstring rows = L"<tr><th>Speed B/A, the median of " + std::to_wstring(s.repeats) + L" calls a case</th><td>" +
                        HtmlEscape(text) + L"</td></tr>\n";
    // Without a gate the speed is only reported and no verdict row is written. A failed gate lists
    // its grounds: the number of slower cases, then the suite if it is slower, then the selected
    // cases that were not compared.
    if (s.gate)
        rows += L"<tr><th>Speed gate " + RatioText(s.limit) + L"</th><td class=\"" +
                (s.GateFailed() ? L"gate-bad\">failed: " + std::to_wstring(s.slowerCases.size()) +
                                      L" cases significantly slower" + (s.suiteSlower ? L", and the suite" : L"") +
                                      (s.notCompared.empty() ? L""
                                                             : L", " + std::to_wstring(s.notCompared.size()) +
                                                                   L" selected cases not compared")
                                : std::wstring(L"gate-ok\">passed")) +
                L"</td></tr>\n";
    return rows;
}

// The row carries its outcome, the slower and numeric marks and its differing paths as data
// attributes, next to the text that is visible. The case name and the first difference are escaped
// here; what NoScriptDetails receives is already HTML.
std::wstring PairRow(size_t i, const Case& c, const PairResult& p, const CaseDetail& detail, bool slower) {
    const OutcomeRow<PairOutcome>& row = RowOf(p.outcome);
    // Three states: yes, no, and a dash when A did not finish or there is no verdict on the
    // expected output.
    const std::optional<bool> matched = p.a.finished ? AMatchedExpected(p) : std::nullopt;
    const wchar_t* expected = !matched ? L"\u2013" : *matched ? L"yes" : L"no";
    const bool details = !detail.Empty();
    return L"<tr class=\"case " + std::wstring(ColourClass(row.kind)) + L"\" data-o=\"" + row.key + L"\"" +
           (slower ? L" data-slower=\"1\"" : L"") + (p.numericOnly ? L" data-numeric=\"1\"" : L"") +
           PathsAttribute(p.paths) + (i >= kListLimit ? L" hidden" : L"") + L"><td class=\"tag\">" + row.tag +
           (slower ? L" <span class=\"slow\">SLOWER</span>" : L"") + NumericMark(p.numericOnly) +
           L"</td><td class=\"name\">" + HtmlEscape(c.name) + L"</td><td class=\"t\">" +
           (Timed(p.a) ? Seconds(p.a.elapsedMilliseconds) : L"\u2013") + L"</td><td class=\"t\">" +
           (Timed(p.b) ? Seconds(p.b.elapsedMilliseconds) : L"\u2013") + L"</td><td class=\"r\">" + Ratio(p.a, p.b) +
           L"</td><td class=\"x\">" + expected + L"</td><td class=\"first\">" + HtmlEscape(PairFirst(p)) +
           (details ? NoScriptDetails(detail.plain) : L"") + L"</td><td>" + (details ? DetailButton(i) : L"") +
           L"</td></tr>\n";
}

}  // namespace

std::wstring HtmlAgainstReport(const std::vector<Case>& cases, const std::vector<PairResult>& pairs, const RunFacts& a,
                               const RunFacts& b, const std::vector<Case>& casesB, const HtmlOptions& options,
                               const SuiteSpeed* speed) {
    const PairCounts n = CountPairs(pairs);
    const std::vector<FilterItem> items = FilterItems(n);
    std::uint64_t totalA = 0, totalB = 0;
    for (const PairResult& p : pairs) {
        // Only pairs timed on both sides count, so that the two totals cover the same cases. If A
        // ran a case in 100 ms and B never started it, adding the 100 would make B look faster.
        if (Timed(p.a) && Timed(p.b)) {
            totalA += p.a.elapsedMilliseconds;
            totalB += p.b.elapsedMilliseconds;
        }
    }
    const size_t same = n[PairOutcome::Same];
    // Cases without a pair count as "not": 10 cases with 8 same pairs give "8 same, 2 not". The
    // subtraction is unsigned, so there must not be more same pairs than cases.
    const std::wstring verdict = std::to_wstring(same) + L" same, " + std::to_wstring(cases.size() - same) + L" not";
    std::wstring h = PageStart(L"RekenBatch " + a.identity + L" A against B: " + verdict);
    h += PageHeader(L"RekenBatch " + HtmlEscape(a.identity) + L": engine A against engine B", verdict,
                    same == cases.size());
    h += L"<div class=\"summary\">\n<table class=\"facts\" id=\"facts\">\n" + EngineFacts(a, L"A: ") +
         EngineFacts(b, L"B: ") + RunFactRows(a);
    const std::wstring bitness = BitnessLine(a, b);
    // The last character of the line is dropped before it goes into the cell. The test for empty
    // comes first because size() - 1 would wrap around on an empty string.
    if (!bitness.empty()) h += FactRow(L"Bitness", bitness.substr(0, bitness.size() - 1));
    // The ratio is left out when A's total is zero, rather than shown as a dash.
    h += L"<tr><th>Engine time, both ran</th><td>A " + Seconds(totalA) + L", B " + Seconds(totalB) +
         (totalA > 0 ? L" (B/A " + Ratio(totalA, totalB) + L")" : std::wstring()) + L"</td></tr>\n";
    if (speed) h += SpeedRows(*speed);
    h += L"</table>\n" + CountsTable(items) + Chart(cases, pairs, speed) + L"</div>\n";
    size_t numeric = 0;
    for (const PairResult& p : pairs) numeric += p.numericOnly ? 1 : 0;
    const std::vector<PathStat> paths = PathTable(pairs);
    h += PathsSection(paths) + UnmatchedRulesSection(a.rules);
    // The slower filter is offered only under a gate, the same condition under which rows are
    // marked slower below.
    h += FilterBar(items, cases.size(), speed && speed->gate ? speed->slowerCases.size() : 0, numeric, !paths.empty());

    std::wstring templates;
    DocumentBudget budget;
    // Column widths come from classes because the page's content policy, set in PageStart, allows
    // no style attributes.
    h += L"<table id=\"cases\">\n<colgroup><col class=\"w-pair\"><col class=\"w-case-ab\"><col "
         L"class=\"w-time-ab\"><col class=\"w-time-ab\"><col class=\"w-ratio\"><col class=\"w-vs\"><col>"
         L"<col class=\"w-button\"></colgroup>\n<thead><tr><th>Pair</th><th>Case</th><th>A time</th><th>B "
         L"time</th><th>B/A</th>"
         L"<th>A vs expected</th><th>First difference or message</th><th><span "
         L"class=\"vh\">Details</span></th></tr></thead>\n<tbody>\n";
    // Runs to the shorter of the two lists. The budget is spent in this order, which is why the
    // earliest differing cases are the ones that show their documents.
    for (size_t i = 0; i < cases.size() && i < pairs.size(); ++i) {
        // An empty path, when B has no case at this position, makes PairDetail leave the documents
        // out.
        const std::wstring outputB = i < casesB.size() ? casesB[i].output : std::wstring();
        const CaseDetail detail = PairDetail(i, cases[i], outputB, pairs[i], options, budget);
        const bool slower = speed && speed->gate && i < speed->cases.size() && speed->cases[i].slower;
        h += PairRow(i, cases[i], pairs[i], detail, slower);
        if (!detail.Empty()) templates += Template(i, detail.page);
    }
    // Has to come after the loop: it reads from the budget whether documents were left out, and it
    // writes the collected templates.
    h += TableEnd(budget, L"outputs", L"pairs", options, templates);
    const std::wstring json = L"{\"kind\":\"against\",\"cases\":" + std::to_wstring(cases.size()) + L",\"same\":" +
                              std::to_wstring(same) + L",\"good\":[\"same\"],\"listLimit\":" +
                              std::to_wstring(kListLimit) + L",\"counts\":" + JsonCounts(items) + L",\"numericOnly\":" +
                              std::to_wstring(numeric) + L",\"paths\":" + std::to_wstring(paths.size()) +
                              L",\"engineA\":" + JsonFacts(a) + L",\"engineB\":" + JsonFacts(b) + L"}";
    return h + PageEnd(json);
}

}  // namespace batch
