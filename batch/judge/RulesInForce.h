#pragma once
// The rules of a run: every rules file it reads (--rules, then each folder's
// rekenbatch.rules from a case's argument folder down to its own), each
// read and compiled once, and for each case the set in force for it.
#include <memory>
#include <string>
#include <vector>

#include "batch/cases/Cases.h"
#include "batch/judge/Compare.h"
#include "batch/judge/Rules.h"

namespace batch {

// The name of a folder's rules file.
extern const wchar_t* const kRulesFileName;

struct RulesInForce {
    std::vector<std::shared_ptr<const Rule>> rules;    // by id
    std::vector<std::shared_ptr<const RuleSet>> sets;  // by Case::rules; 0: --rules alone
    std::vector<std::wstring> files;                   // every rules file read, full paths
    // Each file with its rules, for the run's identity ("rekenbatch.rules: //datum ignore; ..."); empty: none.
    std::wstring identity;
};

// Reads the rules of `runFiles` (--rules, as given) and of every case's
// folders, and sets each case's `rules`. Throws platform::Exception for a
// file that cannot be read or holds a line that is not a rule (naming the
// file and line).
RulesInForce LoadRules(const std::vector<std::wstring>& runFiles, std::vector<Case>& cases);

// The run's comparison with the rules in force for `c`.
CompareOptions ForCase(const CompareOptions& run, const RulesInForce* rules, const Case& c);

// A rule line that matched no node in any case that ran under it.
struct UnmatchedRule {
    const Rule* rule;
    size_t cases;  // the cases compared under it
};

// Counts, over the compared cases, how often each rule was in force and
// whether it matched; kept in results files so that a merge can tell too.
struct RuleUse {
    std::vector<size_t> inForce;  // by rule id: cases compared under it
    std::vector<bool> matched;    // by rule id

    explicit RuleUse(size_t rules = 0) : inForce(rules, 0), matched(rules, false) {}
    // Case `c` was compared (once however many comparisons it had) and these rules matched.
    void Compared(const RulesInForce& rules, const Case& c, const std::vector<size_t>& matchedIds);
    // Another run's counts of the same rules (a shard's).
    void Add(const RuleUse& other);
};

// The rules in force in some compared case that matched nothing, in id order.
std::vector<UnmatchedRule> Unmatched(const RulesInForce& rules, const RuleUse& use);

}  // namespace batch
