/*
 * Supplies the parts that the HTML reports are assembled from: the frame of the page, tables of
 * facts and counts, the filter bar, and the JSON at the end. Each function returns a piece of
 * markup and keeps no state, apart from the style and script texts, which are decoded once. A page
 * is put together in a fixed order, since PageStart opens the body, PageHeader opens the main
 * element and PageEnd closes both. Values are mostly escaped here, but headings, verdicts, labels
 * and ready-made bodies go in as they are, so it matters at each call which kind an argument is.
 */
#include "batch/report/HtmlPage.h"

#include <cwchar>
#include <string>

#include "PageText.h"
#include "batch/report/PathTable.h"
#include "batch/report/ReportText.h"
#include "platform/base/Utf8.h"

namespace batch {

namespace html {

namespace {

// The bytes of a file of the page as text; written out as UTF-8 they are the same bytes again.
std::wstring PageText(const unsigned char* bytes, size_t size) {
    return platform::FromUtf8(std::string(reinterpret_cast<const char*>(bytes), size));
}

// Decoded at the first call and kept for the life of the program; the returned reference stays
// valid. sizeof counts the whole array, so the array must hold the file's bytes and nothing after
// them, or the text would no longer match its hash.
const std::wstring& Style() {
    static const std::wstring text = PageText(kPageStyle, sizeof kPageStyle);
    return text;
}

const std::wstring& NoScriptStyle() {
    static const std::wstring text = PageText(kNoScriptStyle, sizeof kNoScriptStyle);
    return text;
}

const std::wstring& Script() {
    static const std::wstring text = PageText(kPageScript, sizeof kPageScript);
    return text;
}

}  // namespace

// The value is escaped and the name is not. An empty value gives no row at all, which callers use
// to leave out facts they do not have.
std::wstring FactRow(const std::wstring& name, const std::wstring& value) {
    if (value.empty()) return L"";
    return L"<tr><th>" + name + L"</th><td>" + HtmlEscape(value) + L"</td></tr>\n";
}

// Starts with a space, so attributes can be appended one after another straight behind a tag's
// name. The value is escaped for the double quotes around it.
std::wstring Attribute(const wchar_t* name, const std::wstring& value) {
    return std::wstring(L" ") + name + L"=\"" + HtmlEscape(value) + L"\"";
}

// Whether an engine's result carries a time: it was at least started.
bool Timed(const CaseResult& r) {
    // A call that failed still counts as timed. Only a case that did not finish, was not run or
    // whose input could not be read has no time.
    return r.finished && r.outcome != Outcome::NotRun && r.outcome != Outcome::InputUnreadable;
}

// The policy allows the page's own styles and script by their hashes and nothing else:
// no style attribute, no other script, no request.
std::wstring PageStart(const std::wstring& title) {
    // The browser hashes exactly what stands between the style tags. Not even a line break may be
    // added around Style() or NoScriptStyle(), or the hash differs and the style is refused. The
    // title is escaped here, so callers pass plain text.
    return L"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           L"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src '" +
           std::wstring(kPageStyleHash) + L"' '" + kNoScriptStyleHash + L"'; script-src '" + kPageScriptHash +
           L"'; img-src data:\">\n"
           L"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           HtmlEscape(title) + L"</title>\n<style>" + Style() + L"</style>\n<noscript><style>" + NoScriptStyle() +
           L"</style></noscript>\n</head>\n<body>\n";
}

// Heading and verdict are inserted as HTML, so the caller has to escape any names in them. `ok`
// only picks the class that colours the verdict.
std::wstring PageHeader(const std::wstring& heading, const std::wstring& verdict, bool ok) {
    return L"<header>\n<h1>" + heading + L"</h1>\n<p class=\"verdict " + (ok ? L"ok" : L"bad") + L"\" id=\"verdict\">" +
           verdict + L"</p>\n</header>\n<main>\n";
}

// The report's data stands before the script, so it is already in the document when the script
// runs. Its type makes it a data block that the browser does not execute. As in PageStart, nothing
// may be put between the script tags besides Script().
std::wstring PageEnd(const std::wstring& json) {
    return L"</main>\n<script type=\"application/json\" id=\"report-data\">" + json + L"</script>\n<script>" +
           Script() + L"</script>\n</body>\n</html>\n";
}

// The prefix, such as "A: ", keeps the rows of two engines apart in one table; with one engine it
// is empty.
std::wstring EngineFacts(const RunFacts& f, const wchar_t* prefix) {
    const std::wstring p = prefix;
    std::wstring out;
    out += L"<tr><th>" + p + L"Engine</th><td><code>" + HtmlEscape(f.progId) + L"</code> " + HtmlEscape(f.version) +
           L"</td></tr>\n";
    if (!f.dll.empty()) {
        out += L"<tr><th>" + p + L"DLL</th><td><code>" + HtmlEscape(f.dll) + L"</code>" +
               (f.dllVersion.empty() ? L"" : L", file version " + HtmlEscape(f.dllVersion)) +
               L", not registered</td></tr>\n";
    }
    // A bitness of 0 stands for unknown: it becomes an empty value, and FactRow then writes no
    // row.
    out += FactRow(p + L"Bitness", f.bitness ? std::to_wstring(f.bitness) + L"-bit" : std::wstring());
    if (!f.windowFailure.empty())
        out += L"<tr><th>" + p + L"Note</th><td>" + HtmlEscape(f.windowFailure) + L"</td></tr>\n";
    return out;
}

std::wstring RunFactRows(const RunFacts& f) {
    std::wstring out;
    out += FactRow(L"Machine", f.machine);
    out += FactRow(L"Decimal separator", L"\u201C" + std::wstring(1, f.decimalSeparator) + L"\u201D");
    out += FactRow(L"Started", f.startTime);
    out += FactRow(L"Run time", Seconds(f.runMilliseconds));
    // A merge of shards: where and when each ran.
    for (const ShardRun& s : f.merged)
        out += FactRow(L"Shard " + std::to_wstring(s.shard) + L"/" + std::to_wstring(f.merged.size()),
                       s.machine + L", started " + s.startTime + L", run time " + Seconds(s.runMilliseconds));
    return out;
}

// Every text goes through JsonString, while the bitness and the run time are written as numbers.
// The decimal separator is a single character and becomes a string of length one.
std::wstring JsonFacts(const RunFacts& f) {
    return L"{\"identity\":" + JsonString(f.identity) + L",\"progId\":" + JsonString(f.progId) + L",\"version\":" +
           JsonString(f.version) + L",\"dll\":" + JsonString(f.dll) + L",\"dllVersion\":" + JsonString(f.dllVersion) +
           L",\"machine\":" + JsonString(f.machine) + L",\"bitness\":" + std::to_wstring(f.bitness) +
           L",\"decimalSeparator\":" + JsonString(std::wstring(1, f.decimalSeparator)) + L",\"startTime\":" +
           JsonString(f.startTime) + L",\"runMilliseconds\":" + std::to_wstring(f.runMilliseconds) + L"}";
}

// The rows keep the order of the table, so it has to come with the most frequent paths first for
// the closing note to be true. With 250 paths, 200 are listed and the note speaks of 50 more.
std::wstring PathsSection(const std::vector<PathStat>& table) {
    if (table.empty()) return L"";
    // Enough for any schema's fields; a run that differs in more lists the most frequent.
    const size_t most = 200;
    std::wstring out =
        L"<section id=\"paths\" aria-labelledby=\"paths-heading\">\n<h2 id=\"paths-heading\">Differences by "
        L"path</h2>\n<table class=\"paths-table\">\n<caption class=\"vh\">Cases that differ at each path, with the "
        L"largest differences between numbers there</caption>\n<thead><tr><th scope=\"col\">Path</th><th "
        L"scope=\"col\">Cases</th><th scope=\"col\">Largest off</th><th scope=\"col\">Largest "
        L"relative</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < table.size() && i < most; ++i) {
        const PathStat& p = table[i];
        out += L"<tr><th scope=\"row\"><button type=\"button\" class=\"path\"" + Attribute(L"data-path", p.path) +
               L" aria-pressed=\"false\">" + HtmlEscape(p.path) + L"</button></th><td class=\"n\">" +
               std::to_wstring(p.count) + L"</td><td class=\"n\">" +
               (p.largest ? OffText(*p.largest) : std::wstring(L"\u2013")) + L"</td><td class=\"n\">" +
               (p.largestRelative ? RelativeText(*p.largestRelative) : std::wstring(L"\u2013")) + L"</td></tr>\n";
    }
    out += L"</tbody>\n</table>\n";
    if (table.size() > most)
        out += L"<p class=\"note\">" + std::to_wstring(table.size() - most) +
               L" more paths, where fewer cases differ, are not listed.</p>\n";
    return out + L"</section>\n";
}

std::wstring PathsAttribute(const std::vector<PathStat>& paths) {
    // A path is XML names and steps: it holds no space.
    std::wstring joined;
    for (const PathStat& p : paths) joined += (joined.empty() ? L"" : L" ") + p.path;
    // No paths give no attribute, not an empty one. Attribute supplies the leading space, so the
    // result can follow another attribute directly.
    return joined.empty() ? joined : Attribute(L"data-paths", joined);
}

// The whole section, heading included, is left out when every rule matched something.
std::wstring UnmatchedRulesSection(const std::vector<RuleNotice>& rules) {
    const std::vector<RuleNotice> unmatched = UnmatchedRules(rules);
    if (unmatched.empty()) return L"";
    std::wstring out =
        L"<section id=\"unmatched-rules\" aria-labelledby=\"unmatched-heading\">\n<h2 "
        L"id=\"unmatched-heading\">Rule lines that matched nothing</h2>\n<p class=\"note\">Each was in force for "
        L"compared cases and matched no node in any of them: a pattern misspelt judges nothing.</p>\n<ul>\n";
    for (const RuleNotice& r : unmatched)
        out += L"<li><code>" + HtmlEscape(r.where) + L"</code>: <code>" + HtmlEscape(r.text) +
               L"</code> matched nothing in " + Plural(static_cast<size_t>(r.cases), L"case", L"cases") + L"</li>\n";
    return out + L"</ul>\n</section>\n";
}

// The counts decide what is offered: an outcome without cases gets no checkbox, and the slower and
// numeric filters appear only when at least one case would pass them. The outcome boxes start
// checked, so at first nothing is filtered out.
std::wstring FilterBar(const std::vector<FilterItem>& items, size_t total, size_t slower, size_t numeric, bool paths) {
    std::wstring out =
        L"<noscript><p class=\"note\" id=\"no-script\">Without JavaScript this page lists every case, with no "
        L"filter; a case's \u201Cdetails\u201D show its message and differences. Filtering and the documents side by "
        L"side with their differing lines marked need JavaScript.</p></noscript>\n"
        L"<div id=\"filter\" role=\"search\" aria-label=\"Filter the cases\">\n";
    for (const FilterItem& i : items) {
        if (i.count == 0) continue;
        out += L"<label><input type=\"checkbox\" value=\"" + i.key + L"\" checked> <span class=\"tag\">" + i.tag +
               L"</span> " + i.words + L" (" + std::to_wstring(i.count) + L")</label>\n";
    }
    if (slower > 0)
        out +=
            L"<label><input type=\"checkbox\" id=\"slower-only\"> <span class=\"tag slow\">SLOWER</span> only "
            L"those significantly slower on B (" +
            std::to_wstring(slower) + L")</label>\n";
    if (numeric > 0)
        out +=
            L"<label><input type=\"checkbox\" id=\"numeric-only\"> <span class=\"tag num\">NUMERIC</span> Only "
            L"numeric differences (" +
            std::to_wstring(numeric) + L")</label>\n";
    // Starts hidden, as it has a use only after a path has been chosen.
    if (paths) out += L"<button type=\"button\" id=\"any-path\" hidden>any path</button>\n";
    out +=
        L"<button type=\"button\" id=\"all\">all</button><button type=\"button\" id=\"failed\">not passed</button>\n";
    out += L"<label>Name <input type=\"search\" id=\"name\" placeholder=\"part of the case name\"></label>\n";
    // The button for listing more is present in any case but hidden when all cases fit within
    // kListLimit, matching the rows that start hidden beyond it.
    out += L"<span id=\"shown\" role=\"status\">" + std::to_wstring(total) +
           L" cases</span>\n<button type=\"button\" id=\"more\"" + (total > kListLimit ? L"" : L" hidden") + L">list " +
           std::to_wstring(kListLimit) + L" more</button>\n</div>\n";
    return out;
}

std::wstring NumericMark(bool numericOnly) { return numericOnly ? L" <span class=\"num\">NUMERIC</span>" : L""; }

// Unlike the filter bar, this keeps outcomes with no cases and gives them a class of their own, so
// the table has the same rows in each report of a kind.
std::wstring CountsTable(const std::vector<FilterItem>& items) {
    std::wstring out = L"<table class=\"counts\" id=\"counts\">\n<caption class=\"vh\">Cases per outcome</caption>\n";
    for (const FilterItem& i : items)
        out += L"<tr data-o=\"" + i.key + L"\"" + (i.count == 0 ? L" class=\"zero\"" : L"") + L"><td class=\"tag\">" +
               i.tag + L"</td><th scope=\"row\">" + i.words + L"</th><td class=\"n\">" + std::to_wstring(i.count) +
               L"</td></tr>\n";
    return out + L"</table>\n";
}

// A length above 1 means that an entry already follows the brace, so the comma goes between
// entries only: {"same":8} has none.
std::wstring JsonCounts(const std::vector<FilterItem>& items) {
    std::wstring out = L"{";
    for (const FilterItem& i : items)
        out += (out.size() > 1 ? L"," : L"") + JsonString(i.key) + L":" + std::to_wstring(i.count);
    return out + L"}";
}

// The number has to be the one given to Template for the same case: button 4 carries data-d="d4"
// and opens the template with the id d4.
std::wstring DetailButton(size_t i) {
    return L"<button type=\"button\" class=\"more\" data-d=\"d" + std::to_wstring(i) +
           L"\" aria-expanded=\"false\">details</button>";
}

// `plain` is inserted as HTML and has to be escaped already. Being inside noscript, it shows only
// where the button that needs the script does not work.
std::wstring NoScriptDetails(const std::wstring& plain) {
    return L"<noscript><details><summary>details</summary>" + plain + L"</details></noscript>";
}

// The browser parses a template's content but does not display it until a script copies it out, so
// the documents of many cases do not clutter the page.
std::wstring Template(size_t i, const std::wstring& body) {
    return L"<template id=\"d" + std::to_wstring(i) + L"\">" + body + L"</template>\n";
}

// An empty message gives nothing, label included. A caller that must report a failure in any case
// has to pass a replacement text.
std::wstring MessageBlock(const std::wstring& label, const std::wstring& message) {
    if (message.empty()) return L"";
    return L"<div class=\"msg\">" + label + HtmlEscape(message) + L"</div>\n";
}

// The end of the case table, a note when documents were left out, and the details' templates.
std::wstring TableEnd(const DocumentBudget& budget, const wchar_t* documents, const wchar_t* cases,
                      const HtmlOptions& options, const std::wstring& templates) {
    std::wstring h = L"</tbody>\n</table>\n";
    // The note appears only when the budget turned documents away, so the budget has to be final
    // by now.
    if (budget.leftOut > 0)
        h += L"<p class=\"note\">The " + std::wstring(documents) + L" side by side are in the details of the first " +
             std::to_wstring(options.maxDocuments) + L" differing " + cases +
             L" only; the others list their differences.</p>\n";
    return h + L"<div id=\"details\">\n" + templates + L"</div>\n";
}

// A message's first line, marked as cut when there is more.
// The first difference with how many more, for the case's row.
std::wstring FirstDifference(const std::vector<Difference>& d, size_t total, const wchar_t* left,
                             const wchar_t* right) {
    if (d.empty()) return L"";
    // The list may be shorter than the number of differences found, so the larger of the two
    // counts is used. With 10 listed of 37 in total the row ends in "(and 36 more)"; a single
    // difference gets no such ending.
    const size_t all = std::max(d.size(), total);
    return DifferenceLine(d.front(), left, right, false) +
           (all > 1 ? L" (and " + std::to_wstring(all - 1) + L" more)" : L"");
}

}  // namespace html

}  // namespace batch
