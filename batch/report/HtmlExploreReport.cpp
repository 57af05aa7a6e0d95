// The page of an explored run: its facts and a section per finding.
#include <string>

#include "batch/report/ExploreReport.h"
#include "batch/report/HtmlDocuments.h"
#include "batch/report/HtmlPage.h"
#include "batch/report/ReportText.h"

namespace batch {

using namespace html;

namespace {

// Plain text, which the caller escapes. A finding can be unshrunk only because the run stopped,
// and then the number of candidates is not mentioned.
std::wstring ShrinkText(const ExploreFinding& f) {
    if (!f.shrunk) return L"not shrunk: the run ended first";
    return Plural(static_cast<size_t>(f.calls), L"candidate", L"candidates") + L" tried" +
           (f.exhausted ? L"; the budget ran out: the smallest so far" : L"");
}

// A failed answer's message, said before the documents.
std::wstring AnswerMessages(const ExploreReport& r, const PairResult& p) {
    // The pair's own message comes first, then that of each failed engine. In a run of one engine
    // only side A is looked at and it gets no label, since B's half of the pair is not meant to be
    // read.
    std::wstring out = MessageBlock(L"", p.message);
    const wchar_t* a = r.two ? L"A: " : L"";
    if (EngineFailed(p.a)) out += MessageBlock(a, p.a.message.empty() ? L"failed" : p.a.message);
    if (r.two && EngineFailed(p.b)) out += MessageBlock(L"B: ", p.b.message.empty() ? L"failed" : p.b.message);
    if (r.two && p.outcome == PairOutcome::CodeDiffers)
        out += L"<p>Result code: A " + std::to_wstring(p.a.resultCode) + L", B " + std::to_wstring(p.b.resultCode) +
               L"</p>\n";
    return out;
}

std::wstring FindingSection(const ExploreReport& r, size_t i, const ExploreFinding& f, const HtmlOptions& options) {
    // The base of every id in the section: finding 0 has f0 for the section, f0-h for its heading,
    // f0-in for the input and f0-a and f0-b for the answers. The index keeps them unique across
    // the findings.
    const std::wstring id = L"f" + std::to_wstring(i);
    std::wstring h = L"<section class=\"finding\"" + Attribute(L"id", id) + Attribute(L"aria-labelledby", id + L"-h") +
                     L">\n<h3" + Attribute(L"id", id + L"-h") + L"><code class=\"sig\">" + HtmlEscape(f.signature) +
                     L"</code></h3>\n<table class=\"facts\">\n";
    // Hits are set against the inputs explored, not those planned, so an interrupted run still
    // gives a true share.
    h += L"<tr><th>Hits</th><td class=\"hits\">" + std::to_wstring(f.hits) + L" of " + std::to_wstring(r.explored) +
         L" inputs, the first input " + std::to_wstring(f.first) + L"</td></tr>\n";
    h += FactRow(L"Derived from", f.from);
    h += L"<tr><th>Shrink</th><td class=\"shrink\">" + HtmlEscape(ShrinkText(f)) + L"</td></tr>\n";
    h += FactRow(L"Kept in", f.folder.empty() ? std::wstring(L"not kept") : f.folder);
    // The messages come before the early return below, so a finding that was not kept still tells
    // how its engines answered.
    h += L"</table>\n" + AnswerMessages(r, f.answer);
    const PairResult& p = f.answer;
    if (r.two && !p.differences.empty()) h += DifferenceList(p.differences, p.differenceTotal, true);
    // The documents are read from the finding's folder; without one there is nothing to open, and
    // the section ends with the facts and differences.
    if (f.folder.empty()) return h + L"</section>\n";
    h += DocumentView(L"The minimal input", FoundInput(f.folder), id + L"-in", options);
    // The `true` shows the documents of every kept finding, with no count like the budget of the
    // page of two engines. The limits on bytes and lines still hold for each document.
    if (r.two)
        h += DocumentsBlock(p.differences, true, id, L"A:", FoundAnswerA(f.folder), L"B:", FoundAnswerB(f.folder),
                            options);
    else
        h += DocumentView(L"The engine's answer", FoundAnswerA(f.folder), id + L"-a", options);
    return h + L"</section>\n";
}

// The comma is written once the text is longer than the opening bracket, so no findings give "[]"
// and two give one comma.
std::wstring JsonFindings(const ExploreReport& r) {
    std::wstring out = L"[";
    for (const ExploreFinding& f : r.findings)
        out += (out.size() > 1 ? L"," : L"") + std::wstring(L"{\"signature\":") + JsonString(f.signature) +
               L",\"hits\":" + std::to_wstring(f.hits) + L",\"first\":" + std::to_wstring(f.first) + L",\"calls\":" +
               std::to_wstring(f.calls) + L",\"exhausted\":" + (f.exhausted ? L"true" : L"false") + L"}";
    return out + L"]";
}

}  // namespace

// `b` may be null; the second engine's facts are then left out even in a run of two.
std::wstring HtmlExploreReport(const ExploreReport& r, const RunFacts& a, const RunFacts* b,
                               const HtmlOptions& options) {
    // The verdict reads like "2 findings in 500 inputs, interrupted". It goes into the title,
    // where PageStart escapes it, and into the header, where it has to be escaped by the caller.
    const size_t n = r.findings.size();
    const std::wstring verdict = Plural(n, L"finding", L"findings") + L" in " +
                                 Plural(static_cast<size_t>(r.explored), L"input", L"inputs") +
                                 (r.interrupted ? L", interrupted" : L"");
    std::wstring h = PageStart(L"RekenBatch " + a.identity + L" explored: " + verdict);
    h += PageHeader(
        L"RekenBatch " + HtmlEscape(a.identity) + (r.two ? L": engine A against engine B, explored" : L": explored"),
        HtmlEscape(verdict), n == 0 && !r.interrupted);
    h += L"<div class=\"summary\">\n<table class=\"facts\" id=\"facts\">\n" + EngineFacts(a, r.two ? L"A: " : L"");
    if (r.two && b) h += EngineFacts(*b, L"B: ");
    h += FactRow(L"Seed", std::to_wstring(r.seed));
    // Both numbers are given, so a run that ended early shows as, for example, "320 of 500".
    h += FactRow(L"Inputs explored", std::to_wstring(r.explored) + L" of " + std::to_wstring(r.inputs) +
                                         L", derived from " +
                                         Plural(static_cast<size_t>(r.stored), L"stored input", L"stored inputs"));
    if (r.interrupted) h += FactRow(L"Note", L"Interrupted: what was found and shrunk so far is kept");
    h += RunFactRows(a) + L"</table>\n</div>\n";
    h += L"<section id=\"findings\" aria-labelledby=\"findings-heading\">\n<h2 id=\"findings-heading\">Findings</h2>\n";
    if (n == 0) h += L"<p class=\"note\">No derived input showed a finding.</p>\n";
    // Sections follow the order of r.findings, the same as in the JSON below.
    for (size_t i = 0; i < n; ++i) h += FindingSection(r, i, r.findings[i], options);
    h += L"</section>\n";
    // The seed is written as a string: JavaScript reads JSON numbers as doubles, which are exact
    // only up to 2^53, and a larger seed would come back rounded and not repeat the run.
    const std::wstring json = L"{\"kind\":\"explore\",\"seed\":" + JsonString(std::to_wstring(r.seed)) +
                              L",\"inputs\":" + std::to_wstring(r.inputs) + L",\"explored\":" +
                              std::to_wstring(r.explored) + L",\"findings\":" + JsonFindings(r) + L",\"engine\":" +
                              JsonFacts(a) + (r.two && b ? L",\"engineB\":" + JsonFacts(*b) : std::wstring()) + L"}";
    return h + PageEnd(json);
}

}  // namespace batch
