#pragma once
// What a derived input found, as one text that groups findings of one
// kind: "differ: /factuur/@totaal" (the first differing path, positions
// taken out), "code", "A fails: CRASH", "B fails: TIMEOUT"; one engine alone:
// "fails: CRASH", "fails: ERROR" (an error its stored input does not give).
#include <optional>
#include <string>

#include "batch/judge/Pairs.h"
#include "batch/judge/Results.h"

namespace batch {

// Two engines' answers to one input; none where they agree (or both fail).
std::optional<std::wstring> PairSignature(const PairResult& p);

// One engine's answer to a derived input against its answer to the stored
// input it came from; none where it is no finding.
std::optional<std::wstring> OneSignature(const CaseResult& derived, const CaseResult& stored);

}  // namespace batch
