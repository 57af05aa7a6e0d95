#pragma once
// What both pages share: the page's head and end, with the style and script
// of batch/page.css and batch/page.js inlined and allowed by their hashes
// alone; the words of the outcomes; the summary, the filter bar and the
// pieces of the case table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/Cases.h"
#include "batch/Compare.h"
#include "batch/HtmlReport.h"
#include "batch/Pairs.h"
#include "batch/Report.h"
#include "batch/Results.h"

namespace batch::html {

// ---- words ------------------------------------------------------------------

// Each outcome: the key the filter uses, the tag of the console line, the words.
struct OutcomeWords {
    Outcome outcome;
    const wchar_t* key;
    const wchar_t* tag;
    const wchar_t* words;
};

inline constexpr OutcomeWords kOutcomes[] = {
    {Outcome::Passed, L"passed", L"PASS", L"passed"},
    {Outcome::Differs, L"differs", L"FAIL", L"differs"},
    {Outcome::WrongCode, L"wrong-code", L"FAIL", L"wrong result code"},
    {Outcome::NoExpected, L"no-expected", L"FAIL", L"no expected output"},
    {Outcome::NoOutput, L"no-output", L"FAIL", L"no output"},
    {Outcome::BadExpected, L"bad-expected", L"FAIL", L"unreadable expected output"},
    {Outcome::OutputNotXml, L"not-xml", L"NOTXML", L"output not XML"},
    {Outcome::InputUnreadable, L"bad-input", L"BADINPUT", L"unreadable input"},
    {Outcome::EngineError, L"engine-error", L"ERROR", L"engine error"},
    {Outcome::OutputNotSaved, L"not-saved", L"NOTSAVED", L"output not saved"},
    {Outcome::Crashed, L"crashed", L"CRASH", L"crashed"},
    {Outcome::TimedOut, L"timeout", L"TIMEOUT", L"time-out"},
    {Outcome::NotRun, L"not-run", L"NOTRUN", L"not run"},
};

const OutcomeWords& WordsFor(Outcome o);

struct PairWords {
    PairOutcome outcome;
    const wchar_t* key;
    const wchar_t* words;
};

inline constexpr PairWords kPairs[] = {
    {PairOutcome::Same, L"same", L"same output"},
    {PairOutcome::Differ, L"differ", L"outputs differ"},
    {PairOutcome::CodeDiffers, L"code", L"result codes differ"},
    {PairOutcome::OnlyAFailed, L"only-a", L"only A failed"},
    {PairOutcome::OnlyBFailed, L"only-b", L"only B failed"},
    {PairOutcome::BothFailed, L"both", L"both failed"},
    {PairOutcome::NotRun, L"not-run", L"not run"},
};

const PairWords& WordsFor(PairOutcome o);

std::wstring Seconds(std::uint64_t ms);
std::wstring Attribute(const wchar_t* name, const std::wstring& value);
// Whether an engine's result carries a time: it was at least started.
bool Timed(const CaseResult& r);

// ---- the page ---------------------------------------------------------------

// The table lists at most this many rows at once; a button lists more.
inline constexpr size_t kListLimit = 1000;

std::wstring PageStart(const std::wstring& title);
std::wstring PageEnd(const std::wstring& json);

std::wstring EngineFacts(const RunFacts& f, const wchar_t* prefix);
std::wstring RunFactRows(const RunFacts& f);
std::wstring JsonFacts(const RunFacts& f);

// The filter bar: a box per outcome that occurs (with its count), the name box.
struct FilterItem {
    std::wstring key, tag, words;
    size_t count;
};

std::wstring FilterBar(const std::vector<FilterItem>& items, size_t total);
std::wstring CountsTable(const std::vector<FilterItem>& items);
std::wstring JsonCounts(const std::vector<FilterItem>& items);

std::wstring DetailButton(size_t i);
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
// A message's first line, marked as cut when there is more.
std::wstring FirstLine(const std::wstring& m);
// The first difference with how many more, for the case's row.
std::wstring FirstDifference(const std::vector<Difference>& d, size_t total, const wchar_t* left, const wchar_t* right);

}  // namespace batch::html
