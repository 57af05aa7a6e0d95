/*
 * Reads from a case's outcome whether an engine failed to answer and whether A's answer matched
 * the expected file.
 */
#include "batch/Pairs.h"

namespace batch {

bool EngineFailed(const CaseResult& r) {
    return IsError(r.outcome) || r.outcome == Outcome::NoOutput || r.outcome == Outcome::OutputNotXml;
}

std::optional<bool> AMatchedExpected(const PairResult& p) {
    switch (p.a.outcome) {
        case Outcome::Passed:
            return true;
        case Outcome::Differs:
        case Outcome::WrongCode:
            return false;
        default:
            // Errors and NoExpected settle nothing, so they must not count as a mismatch.
            return std::nullopt;
    }
}

}  // namespace batch
