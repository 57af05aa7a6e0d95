#pragma once
// What both pages share: the page's head and end, with the style and script
// of batch/page.css and batch/page.js inlined and allowed by their hashes
// alone; the summary, the filter bar and the
// pieces of the case table. Without the script (a mail viewer, a locked-down
// browser) batch/report/noscript.css hides what only the script works and
// every case's row carries its details but the documents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Compare.h"
#include "batch/report/HtmlReport.h"
#include "batch/judge/Outcomes.h"
#include "batch/judge/Pairs.h"
#include "batch/report/Report.h"
#include "batch/judge/Results.h"

namespace batch::html {

std::wstring Attribute(const wchar_t* name, const std::wstring& value);
// Whether an engine's result carries a time: it was at least started.
bool Timed(const CaseResult& r);

// ---- the page ---------------------------------------------------------------

// The table lists at most this many rows at once; a button lists more.
inline constexpr size_t kListLimit = 1000;

std::wstring PageStart(const std::wstring& title);
// The page's heading and verdict; opens the main part that PageEnd closes.
std::wstring PageHeader(const std::wstring& heading, const std::wstring& verdict, bool ok);
std::wstring PageEnd(const std::wstring& json);

// The table of paths (PathTable.h), each path a button that shows only the
// cases that differ there; empty without differences.
std::wstring PathsSection(const std::vector<PathStat>& table);
// A case row's paths for that filter: ` data-paths="/a/@b /a/c/text()"`; none without.
std::wstring PathsAttribute(const std::vector<PathStat>& paths);
// The rule lines in force for some compared case that matched nothing there; empty when none.
std::wstring UnmatchedRulesSection(const std::vector<RuleNotice>& rules);

// A row of the facts table; none for an empty value.
std::wstring FactRow(const std::wstring& name, const std::wstring& value);
std::wstring EngineFacts(const RunFacts& f, const wchar_t* prefix);
std::wstring RunFactRows(const RunFacts& f);
std::wstring JsonFacts(const RunFacts& f);

// The filter bar: a box per outcome that occurs (with its count), the name box.
struct FilterItem {
    std::wstring key, tag, words;
    size_t count;
};

// An item per outcome, in the table's order, with its count.
template <class E>
std::vector<FilterItem> FilterItems(const OutcomeCounts<E>& n) {
    std::vector<FilterItem> items;
    for (size_t i = 0; i < OutcomeCounts<E>::kValues; ++i) {
        const OutcomeRow<E>& row = RowOf(static_cast<E>(i));
        items.push_back({row.key, row.tag, row.words, n[row.outcome]});
    }
    return items;
}

// `slower`: the cases significantly slower on B, with a box that shows only them;
// `numeric`: the cases whose every difference is one of numbers, likewise;
// `paths`: the page has a table of paths, whose filter a button takes away.
std::wstring FilterBar(const std::vector<FilterItem>& items, size_t total, size_t slower = 0, size_t numeric = 0,
                       bool paths = false);
// The mark in a row's first cell of a case whose every difference is one of numbers.
std::wstring NumericMark(bool numericOnly);
std::wstring CountsTable(const std::vector<FilterItem>& items);
std::wstring JsonCounts(const std::vector<FilterItem>& items);

// A case's details: `page` for the row that the script opens, `plain` the
// same without the documents, for a reader without the script.
struct CaseDetail {
    std::wstring page, plain;
    bool Empty() const { return page.empty(); }
    void Add(const std::wstring& both) {
        page += both;
        plain += both;
    }
};

std::wstring DetailButton(size_t i);
// The details inside the row, closed; read only where no script runs.
std::wstring NoScriptDetails(const std::wstring& plain);
std::wstring Template(size_t i, const std::wstring& body);
std::wstring MessageBlock(const std::wstring& label, const std::wstring& message);

// How many differing cases show their documents, and how many were left without.
struct DocumentBudget {
    size_t shown = 0, leftOut = 0;
    bool Take(bool differing, size_t most) {
        if (!differing) return false;
        if (shown < most) {
            ++shown;
            return true;
        }
        ++leftOut;
        return false;
    }
};

// The end of the case table, a note when documents were left out, and the details' templates.
std::wstring TableEnd(const DocumentBudget& budget, const wchar_t* documents, const wchar_t* cases,
                      const HtmlOptions& options, const std::wstring& templates);
// The first difference with how many more, for the case's row.
std::wstring FirstDifference(const std::vector<Difference>& d, size_t total, const wchar_t* left, const wchar_t* right);

}  // namespace batch::html
