#pragma once
// Every outcome of a case, on one engine and on two, in one table: how the
// console line, the closing report's breakdown, the JUnit report and the page
// name it, and what kind of verdict it is. The reports loop over the table;
// the counts are an array indexed by outcome.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>

#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"

namespace batch {

// What an outcome is as a verdict. JUnit calls a failure a failure and an
// error or a case that did not run an error; the page colours them so.
enum class Kind { Pass, Failure, Error, NotRun };

constexpr const wchar_t* JUnitElement(Kind k) {
    return k == Kind::Pass ? L"" : k == Kind::Failure ? L"failure" : L"error";
}

constexpr const wchar_t* ColourClass(Kind k) {
    return k == Kind::Pass ? L"k-ok" : k == Kind::Failure ? L"k-fail" : L"k-err";
}

template <class E>
struct OutcomeRow {
    E outcome;
    const wchar_t* tag;        // of the console line and the page's row: "FAIL"
    const wchar_t* breakdown;  // in the closing report's line of counts: "3 differ"
    const wchar_t* junitType;  // the type of its JUnit <failure> or <error>
    const wchar_t* key;        // the page's filter key, and its chart's class "p-<key>"
    const wchar_t* words;      // the page's words for it
    Kind kind;
};

inline constexpr OutcomeRow<Outcome> kOutcomeRows[] = {
    {Outcome::Passed, L"PASS", L"passed", L"", L"passed", L"passed", Kind::Pass},
    {Outcome::Differs, L"FAIL", L"differ", L"differs", L"differs", L"differs", Kind::Failure},
    {Outcome::WrongCode, L"FAIL", L"wrong result code", L"result code", L"wrong-code", L"wrong result code",
     Kind::Failure},
    {Outcome::NoExpected, L"FAIL", L"no expected output", L"expected output", L"no-expected", L"no expected output",
     Kind::Failure},
    {Outcome::NoOutput, L"FAIL", L"no output", L"expected output", L"no-output", L"no output", Kind::Failure},
    {Outcome::BadExpected, L"FAIL", L"unreadable expected output", L"expected output", L"bad-expected",
     L"unreadable expected output", Kind::Failure},
    {Outcome::OutputNotXml, L"NOTXML", L"output not XML", L"output not xml", L"not-xml", L"output not XML",
     Kind::Failure},
    {Outcome::Unstable, L"UNSTABLE", L"unstable", L"unstable answer", L"unstable", L"answer changed between calls",
     Kind::Failure},
    {Outcome::InputUnreadable, L"BADINPUT", L"unreadable input", L"input unreadable", L"bad-input", L"unreadable input",
     Kind::Error},
    {Outcome::EngineError, L"ERROR", L"engine error", L"engine error", L"engine-error", L"engine error", Kind::Error},
    {Outcome::OutputNotSaved, L"NOTSAVED", L"output not saved", L"output not saved", L"not-saved", L"output not saved",
     Kind::Error},
    {Outcome::Crashed, L"CRASH", L"crashed", L"crash", L"crashed", L"crashed", Kind::Error},
    {Outcome::TimedOut, L"TIMEOUT", L"time-out", L"timeout", L"timeout", L"time-out", Kind::Error},
    {Outcome::NotRun, L"NOTRUN", L"not run", L"not run", L"not-run", L"not run", Kind::NotRun},
};

inline constexpr OutcomeRow<PairOutcome> kPairRows[] = {
    {PairOutcome::Same, L"SAME", L"same", L"", L"same", L"same output", Kind::Pass},
    {PairOutcome::Differ, L"DIFFER", L"differ", L"differ", L"differ", L"outputs differ", Kind::Failure},
    {PairOutcome::CodeDiffers, L"CODE", L"result code differs", L"result code differs", L"code", L"result codes differ",
     Kind::Failure},
    {PairOutcome::OnlyAFailed, L"ONLY-A", L"only A failed", L"only A failed", L"only-a", L"only A failed",
     Kind::Failure},
    {PairOutcome::OnlyBFailed, L"ONLY-B", L"only B failed", L"only B failed", L"only-b", L"only B failed",
     Kind::Failure},
    {PairOutcome::BothFailed, L"BOTH", L"both failed", L"both failed", L"both", L"both failed", Kind::Error},
    {PairOutcome::NotRun, L"NOTRUN", L"not run", L"not run", L"not-run", L"not run", Kind::NotRun},
};

// A row for every value, in the enum's order, so that a value indexes its row.
template <class E, std::size_t N>
constexpr bool RowPerValue(const OutcomeRow<E> (&rows)[N], E last) {
    if (N != static_cast<std::size_t>(last) + 1) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].outcome) != i) return false;
    return true;
}
static_assert(RowPerValue(kOutcomeRows, Outcome::NotRun), "every Outcome needs its row, in order");
static_assert(RowPerValue(kPairRows, PairOutcome::NotRun), "every PairOutcome needs its row, in order");

constexpr bool SameText(const wchar_t* a, const wchar_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The page's filter tells outcomes apart by their keys alone.
template <class E, std::size_t N>
constexpr bool KeysDistinct(const OutcomeRow<E> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (SameText(rows[i].key, rows[j].key)) return false;
    return true;
}
static_assert(KeysDistinct(kOutcomeRows) && KeysDistinct(kPairRows), "an outcome's page key is its own");

constexpr const OutcomeRow<Outcome>& RowOf(Outcome o) { return kOutcomeRows[static_cast<std::size_t>(o)]; }
constexpr const OutcomeRow<PairOutcome>& RowOf(PairOutcome o) { return kPairRows[static_cast<std::size_t>(o)]; }

// The case could not be taken to its end (an error, or it did not run).
constexpr bool IsError(Outcome o) { return RowOf(o).kind == Kind::Error || RowOf(o).kind == Kind::NotRun; }

// Cases per outcome.
template <class E>
class OutcomeCounts {
public:
    static constexpr std::size_t kValues = static_cast<std::size_t>(E::NotRun) + 1;

    void Add(E o) { ++n_[static_cast<std::size_t>(o)]; }
    std::size_t operator[](E o) const { return n_[static_cast<std::size_t>(o)]; }
    std::size_t Of(Kind k) const {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i)
            if (RowOf(static_cast<E>(i)).kind == k) sum += n_[i];
        return sum;
    }
    std::size_t All() const {
        std::size_t sum = 0;
        for (std::size_t n : n_) sum += n;
        return sum;
    }
    // What JUnit counts as failures and as errors.
    std::size_t JUnitFailures() const { return Of(Kind::Failure); }
    std::size_t JUnitErrors() const { return Of(Kind::Error) + Of(Kind::NotRun); }

private:
    std::array<std::size_t, kValues> n_{};
};

// Cases per outcome of one engine; one that has no result yet counts as not run.
struct Counts : OutcomeCounts<Outcome> {
    std::size_t Failures() const { return Of(Kind::Failure); }
    std::size_t Errors() const { return Of(Kind::Error); }
    std::size_t Failed() const { return Failures() + Errors(); }
    std::size_t Unfinished() const { return (*this)[Outcome::NotRun]; }
};

// Cases per outcome of two engines.
struct PairCounts : OutcomeCounts<PairOutcome> {
    std::size_t NotSame() const { return All() - Of(Kind::Pass); }
};

// "1 differ, 2 crashed": the count and breakdown words of each outcome of the
// kinds asked for that occurred, in the table's order; empty when none did.
template <class E>
std::wstring Breakdown(const OutcomeCounts<E>& n, std::initializer_list<Kind> kinds) {
    std::wstring out;
    for (std::size_t i = 0; i < OutcomeCounts<E>::kValues; ++i) {
        const OutcomeRow<E>& row = RowOf(static_cast<E>(i));
        bool asked = false;
        for (Kind k : kinds) asked = asked || row.kind == k;
        if (!asked || n[row.outcome] == 0) continue;
        out += (out.empty() ? L"" : L", ") + std::to_wstring(n[row.outcome]) + L" " + row.breakdown;
    }
    return out;
}

}  // namespace batch
