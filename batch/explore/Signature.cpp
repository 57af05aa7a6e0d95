/*
 * Reduces a result to short texts: a signature that is equal for findings of one kind, or none
 * where there is no finding, a detail that tells some findings of one signature apart, and a
 * folder name made from the signature. PairSignature and PairDetail judge two engines,
 * OneSignature and OneDetail one; PairDetail hands the failing side to OneDetail.
 */
#include "batch/explore/Signature.h"

#include <algorithm>

#include "batch/judge/Outcomes.h"
#include "platform/base/LetterCase.h"

namespace batch {
namespace {

// Whether two messages' first lines are the same.
bool SameFirstLine(const std::wstring& a, const std::wstring& b) {
    // find gives npos where there is no line break; the whole message is then the first line.
    const size_t na = std::min(a.find(L'\n'), a.size()), nb = std::min(b.find(L'\n'), b.size());
    return na == nb && a.compare(0, na, b, 0, nb) == 0;
}

}  // namespace

std::optional<std::wstring> PairSignature(const PairResult& p) {
    switch (p.outcome) {
        case PairOutcome::Differ:
            if (p.differences.empty()) return std::wstring(L"differ: (an output could not be read)");
            // Only the first difference counts; later ones leave the signature as it is.
            return L"differ: " + PathShape(p.differences.front().path);
        case PairOutcome::CodeDiffers: return std::wstring(L"code");
        case PairOutcome::OnlyAFailed: return L"A fails: " + std::wstring(RowOf(p.a.outcome).tag);
        case PairOutcome::OnlyBFailed: return L"B fails: " + std::wstring(RowOf(p.b.outcome).tag);
        case PairOutcome::Same:
        case PairOutcome::BothFailed:
        case PairOutcome::NotRun: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::wstring> OneSignature(const CaseResult& derived, const CaseResult& stored) {
    if (!derived.finished) return std::nullopt;
    const Outcome o = derived.outcome;
    // A crash, a time-out or output that is not XML counts whatever the stored input gave; an
    // engine error only when the stored input did not fail with the same first line.
    const bool fails = o == Outcome::Crashed || o == Outcome::TimedOut || o == Outcome::OutputNotXml ||
                       (o == Outcome::EngineError &&
                        !(stored.outcome == Outcome::EngineError && SameFirstLine(stored.message, derived.message)));
    if (!fails) return std::nullopt;
    std::wstring signature = L"fails: ";
    signature += RowOf(o).tag;
    return signature;
}

std::wstring OneDetail(const CaseResult& derived) {
    if (derived.outcome != Outcome::EngineError) return std::wstring();
    return derived.message.substr(0, std::min(derived.message.find(L'\n'), derived.message.size()));
}

std::wstring PairDetail(const PairResult& p) {
    switch (p.outcome) {
        case PairOutcome::CodeDiffers: return std::to_wstring(p.a.resultCode) + L" " + std::to_wstring(p.b.resultCode);
        case PairOutcome::OnlyAFailed: return OneDetail(p.a);
        case PairOutcome::OnlyBFailed: return OneDetail(p.b);
        default: return std::wstring();
    }
}

std::wstring FindingFolderName(const std::wstring& signature, std::set<std::wstring>& taken) {
    std::wstring slug;
    for (wchar_t c : platform::LowerCase(signature)) {
        const bool keep = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        if (keep)
            slug += c;
        else if (!slug.empty() && slug.back() != L'-')
            slug += L'-';
        if (slug.size() >= 60) break;
    }
    while (!slug.empty() && slug.back() == L'-') slug.pop_back();
    if (slug.empty()) slug = L"finding";
    std::wstring name = slug;
    // "differ: /a/@b" and "differ: /a/b" both give the slug "differ-a-b"; the second becomes
    // "differ-a-b-2". The number comes after the cut, so a name can pass 60 characters.
    for (size_t n = 2; !taken.insert(name).second; ++n) name = slug + L"-" + std::to_wstring(n);
    return name;
}

}  // namespace batch
