#include "batch/judge/Pairs.h"

#include "batch/judge/Outcomes.h"
#include "batch/judge/RulesInForce.h"

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/xml/XmlDocument.h"

namespace batch {

bool EngineFailed(const CaseResult& r) {
    return IsError(r.outcome) || r.outcome == Outcome::OutputNotXml || r.outcome == Outcome::Unstable;
}

std::optional<bool> AMatchedExpected(const PairResult& p) {
    // A side that gave no answer (not run: its engine lost, not reached, crashed) matched nothing, nor failed to.
    if (!p.hasExpected || !p.a.finished || !p.a.called) return std::nullopt;
    return p.a.outcome == Outcome::Passed;
}

const wchar_t* PairTag(PairOutcome o) { return RowOf(o).tag; }

namespace {

// Both engines answered with the same code: the outputs decide.
void CompareOutputs(const Case& caseA, const Case& caseB, const CompareOptions& compare, PairResult& p) {
    if (!p.a.output || !p.b.output) {
        if (p.a.output == p.b.output) return;
        p.outcome = PairOutcome::Differ;
        p.differences.push_back({L"/", p.a.output ? L"(an output)" : L"(no output)",
                                 p.b.output ? L"(an output)" : L"(no output)", std::wstring()});
        return;
    }
    const wchar_t* side = L"A";
    try {
        const platform::XmlElement a = ReadComparable(caseA.output);
        side = L"B";
        const platform::XmlElement b = ReadComparable(caseB.output);
        // Two outputs: neither holds placeholders.
        CompareOptions outputs = compare;
        outputs.placeholders = false;
        Comparison found = Compare(a, b, outputs);
        p.differences = std::move(found.differences);
        p.differenceTotal = found.total;
        p.numericOnly = found.numericOnly;
        p.compared = true;
        p.paths = std::move(found.paths);
        p.rulesMatched = std::move(found.rulesMatched);
    } catch (const platform::Exception& e) {
        // Saved and checked by the worker, yet unreadable now: say so rather than call it the same.
        p.outcome = PairOutcome::Differ;
        p.message = std::wstring(side) + L"'s output cannot be read: " + platform::XmlFailureText(e);
        return;
    }
    if (!p.differences.empty()) p.outcome = PairOutcome::Differ;
}

// Both answers matched the expected file. Without a tolerance, rules or
// placeholders matching is an equivalence (equal trees, numbers equal in
// value), so they match each other too and need not be read again; with
// one, two answers close to the expected one (or both dates of ${date}) may
// still be far apart. An output accepted this run is no match: the expected
// file changed under the other side's judgement.
bool BothMatchedExpected(const PairResult& p, const CompareOptions& compare) {
    auto matched = [](const CaseResult& r) {
        return r.outcome == Outcome::Passed && r.output && r.accepted == Accepted::No && r.kept.empty();
    };
    return (!compare.tolerance || *compare.tolerance == 0) && !compare.rules && matched(p.a) && matched(p.b);
}

}  // namespace

PairResult PairOne(const Case& caseA, const Case& caseB, const CaseResult& a, const CaseResult& b,
                   const CompareOptions& run, const RulesInForce* rules) {
    const CompareOptions compare = ForCase(run, rules, caseA);
    PairResult p;
    p.a = a;
    p.b = b;
    p.hasExpected = platform::FileExists(caseA.expected);
    if (!p.a.finished || !p.b.finished) return p;  // NotRun
    const bool aFailed = EngineFailed(p.a), bFailed = EngineFailed(p.b);
    if (aFailed || bFailed) {
        p.outcome = aFailed && bFailed ? PairOutcome::BothFailed
                                       : (aFailed ? PairOutcome::OnlyAFailed : PairOutcome::OnlyBFailed);
        return p;
    }
    p.outcome = PairOutcome::Same;
    if (p.a.resultCode != p.b.resultCode) {
        p.outcome = PairOutcome::CodeDiffers;
        return p;
    }
    if (!BothMatchedExpected(p, compare)) CompareOutputs(caseA, caseB, compare, p);
    return p;
}

std::vector<PairResult> PairUp(const std::vector<Case>& casesA, const std::vector<Case>& casesB,
                               const std::vector<CaseResult>& a, const std::vector<CaseResult>& b,
                               const CompareOptions& compare, const RulesInForce* rules) {
    std::vector<PairResult> pairs;
    pairs.reserve(casesA.size());
    for (size_t i = 0; i < casesA.size(); ++i)
        pairs.push_back(PairOne(casesA[i], casesB[i], a[i], b[i], compare, rules));
    return pairs;
}

}  // namespace batch
