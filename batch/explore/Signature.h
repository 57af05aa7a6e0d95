#pragma once
// What a derived input found, as one text that groups findings of one
// kind: "differ: /factuur/@totaal" (the first differing path, positions
// taken out), "code", "A fails: CRASH", "B fails: TIMEOUT"; one engine alone:
// "fails: CRASH", "fails: ERROR" (an error its stored input does not give).
#include <optional>
#include <set>
#include <string>

#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"

namespace batch {

// Two engines' answers to one input; none where they agree (or both fail).
std::optional<std::wstring> PairSignature(const PairResult& p);

// One engine's answer to a derived input against its answer to the stored
// input it came from; none where it is no finding.
std::optional<std::wstring> OneSignature(const CaseResult& derived, const CaseResult& stored);

// What a candidate of a finding's shrink must show again beside the
// signature, so that it cannot drift to another disagreement of that
// signature: the failing side's error (its message's first line) for an
// ERROR, both codes for "code"; empty for the rest (a crash's message names
// addresses, which need not repeat).
std::wstring PairDetail(const PairResult& p);
std::wstring OneDetail(const CaseResult& derived);

// The folder a finding is kept in under DIR\found: its signature in lower
// case letters, digits and dashes, at most 60 of them. A name that `taken`
// holds already gets "-2", "-3", ...: two signatures may come to one name
// ("differ: /a/@b" and "differ: /a/b", or alike in their first 60), and no
// finding may be kept over another. The name is added to `taken`.
std::wstring FindingFolderName(const std::wstring& signature, std::set<std::wstring>& taken);

}  // namespace batch
