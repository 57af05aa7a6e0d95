/*
 * Adds up the difference paths of all cases into one row per path, ranks the rows and lays them
 * out as aligned text. Both PathTable overloads feed an Adder one case at a time and then take its
 * rows; for single results CountedPaths first decides what counts. PathSection formats a finished
 * table, and JUnitSuiteOutput wraps the same text, with the unmatched rules, for XML.
 */
#include "batch/report/PathTable.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "batch/report/PlainText.h"
#include "batch/report/ReportText.h"

namespace batch {
namespace {

// The format must take exactly one double; the short %g forms used below fit the buffer easily.
std::wstring Number(const wchar_t* format, double value) {
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

// Adds one case's paths to the table's rows, by path.
class Adder {
public:
    void Add(const std::vector<PathStat>& paths) {
        for (const PathStat& p : paths) {
            // Offers the next free row number. A new path takes it and the row is appended at
            // once; a known path keeps its old number, which found.first then gives.
            const auto found = index_.emplace(p.path, rows_.size());
            if (found.second) rows_.push_back({p.path, 0, std::nullopt, std::nullopt});
            PathStat& row = rows_[found.first->second];
            ++row.count;  // cases, however many differences the case has there
            // A row keeps no value until a number is seen, so "no numbers here" stays apart from a
            // largest of 0. Values 0.02 and then 0.07 leave 0.07.
            if (p.largest) row.largest = std::max(row.largest.value_or(0.0), *p.largest);
            if (p.largestRelative)
                row.largestRelative = std::max(row.largestRelative.value_or(0.0), *p.largestRelative);
        }
    }

    std::vector<PathStat> Sorted() {
        // Paths are unique among the rows, so the tie-break settles every order and an unstable
        // sort is enough.
        std::sort(rows_.begin(), rows_.end(), [](const PathStat& a, const PathStat& b) {
            return a.count != b.count ? a.count > b.count : a.path < b.path;
        });
        // Empties the adder while index_ still refers to the old rows, so nothing may be added
        // afterwards.
        return std::move(rows_);
    }

private:
    // Path to position in rows_; this holds because rows are only appended until they are sorted.
    std::map<std::wstring, size_t> index_;
    std::vector<PathStat> rows_;
};

}  // namespace

const std::vector<PathStat>& CountedPaths(const CaseResult& r) {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::vector<PathStat> none;
    return r.finished && r.outcome != Outcome::Passed ? r.paths : none;
}

std::vector<PathStat> PathTable(const std::vector<CaseResult>& results) {
    Adder table;
    for (const CaseResult& r : results) table.Add(CountedPaths(r));
    return table.Sorted();
}

std::vector<PathStat> PathTable(const std::vector<PairResult>& pairs) {
    Adder table;
    for (const PairResult& p : pairs) table.Add(p.paths);
    return table.Sorted();
}

// As the difference's note writes them (OffBy).
std::wstring OffText(double off) { return Number(L"%.6g", off); }
std::wstring RelativeText(double relative) { return Number(L"%.2g", relative); }

std::wstring PathSection(const std::vector<PathStat>& table, size_t most) {
    if (table.empty()) return std::wstring();
    const size_t shown = std::min(most, table.size());
    // Widths are measured over the rows shown only, so a hidden row cannot widen the columns.
    size_t pathWidth = 0, countWidth = 0, offWidth = 0;
    for (size_t i = 0; i < shown; ++i) {
        // A very long path does not push every column out of sight.
        pathWidth = std::max(pathWidth, std::min<size_t>(PrintableLine(table[i].path).size(), 60));
        countWidth = std::max(countWidth, std::to_wstring(table[i].count).size());
        if (table[i].largest) offWidth = std::max(offWidth, OffText(*table[i].largest).size());
    }
    std::wstring out = L"\nDifferences by path (cases, largest off, largest relative):\n";
    for (size_t i = 0; i < shown; ++i) {
        const PathStat& p = table[i];
        const std::wstring count = std::to_wstring(p.count);
        // Counts are aligned right: 7 in a column three wide gets two spaces before it. countWidth
        // is the maximum over these same rows, so the subtraction cannot go below zero.
        std::wstring line = L"  " + Pad(PrintableLine(p.path), pathWidth) + L"  " +
                            std::wstring(countWidth - count.size(), L' ') + count;
        if (p.largest)
            line += L"  " + Pad(OffText(*p.largest), offWidth) +
                    (p.largestRelative ? L"  " + RelativeText(*p.largestRelative) : std::wstring());
        while (!line.empty() && line.back() == L' ') line.pop_back();
        out += line + L"\n";
    }
    // With 23 paths and a limit of 20 this says "3 more paths".
    if (table.size() > shown)
        out += L"  ... " + std::to_wstring(table.size() - shown) +
               (table.size() - shown == 1 ? L" more path\n" : L" more paths\n");
    return out;
}

// A rule with zero cases was never put to the test and is not reported.
std::vector<RuleNotice> UnmatchedRules(const std::vector<RuleNotice>& rules) {
    std::vector<RuleNotice> out;
    for (const RuleNotice& r : rules)
        if (r.cases > 0 && !r.matched) out.push_back(r);
    return out;
}

std::wstring UnmatchedRuleLine(const RuleNotice& r) {
    return r.where + L": " + r.text + L" matched nothing in " +
           (r.cases == 1 ? std::wstring(L"1 case") : std::to_wstring(r.cases) + L" cases");
}

std::wstring JUnitSuiteOutput(const std::vector<PathStat>& table, const std::vector<RuleNotice>& rules) {
    std::wstring text = PathSection(table, 200);
    const std::vector<RuleNotice> unmatched = UnmatchedRules(rules);
    if (!unmatched.empty()) text += L"\nRule lines that matched nothing:\n";
    for (const RuleNotice& r : unmatched) text += L"  " + UnmatchedRuleLine(r) + L"\n";
    // Past this point the text starts with a line break, whichever section came first, and
    // substr(1) drops just that.
    if (text.empty()) return text;
    return L"    <system-out>" + XmlEscape(text.substr(1), false) + L"</system-out>\n";
}

}  // namespace batch
