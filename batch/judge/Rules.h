#pragma once
// Comparison rules: lines of a rules file ("PATTERN RULE [ARGUMENTS]") that
// say how a node of the outputs is judged. A pattern is a location path of
// element names as written ("/uitvoer/regel/@bedrag"), with "*" for any one
// element, "//" for any depth and a last step "@name" or "@*" for
// attributes. The rules: "ignore" (the node is not compared, nor anything
// inside it), "present" (it must be on both sides, its value is free),
// "tolerance X" and/or "relative R" (numbers within max(X, R * |expected|)),
// and on elements "unordered" (children matched as a multiset) or
// "unordered key K..." (children of one name matched by the values of K).
// Where several lines match one node, the last one in force wins.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace batch {

struct PatternStep {
    bool anyDepth = false;  // "//" before it
    std::wstring name;      // empty: "*"
};

struct Pattern {
    std::vector<PatternStep> elements;
    bool attribute = false;          // the last step is "@name" or "@*"
    bool attributeAnyDepth = false;  // "//@name": of the element reached or any below it
    std::wstring attributeName;      // empty: "@*"
};

// A key of "unordered key": element steps below the child, and an attribute
// or (empty) the last element's text ("@nr", "code", "adres/@postcode").
struct KeyPath {
    std::vector<std::wstring> elements;
    std::wstring attribute;
    std::wstring text;  // as written, for reports
};

enum class RuleKind { Ignore, Present, Tolerance, Unordered };

struct Rule {
    Pattern pattern;
    RuleKind kind = RuleKind::Ignore;
    std::optional<double> absolute;  // tolerance X
    std::optional<double> relative;  // relative R
    std::vector<KeyPath> keys;       // unordered key K...
    std::wstring where;              // "rekenbatch.rules:3", as reports name it
    std::wstring text;               // the line without its comment, trimmed
    size_t id = 0;                   // its place in the run's table of rules
};

// The rules of one file's text, in order; `where` names the file in
// messages ("cases\rekenbatch.rules"). Throws platform::Exception naming the
// file and line and what is wrong: a malformed line, an unknown rule, a bad
// number or pattern.
std::vector<Rule> ParseRules(const std::wstring& text, const std::wstring& where);

// A number of a rules file or an output: an optional sign, digits with '.' or
// ',' as mark, and an optional exponent ("1.5E-3", "-12,50", ".5").
std::optional<double> ParseNumber(const std::wstring& text);

// The rules in force for a case, farther files first: compiled once for
// each folder and shared by every comparison of its cases (read-only).
class RuleSet {
public:
    explicit RuleSet(std::vector<std::shared_ptr<const Rule>> rules);
    const std::vector<std::shared_ptr<const Rule>>& Rules() const { return rules_; }
    bool empty() const { return rules_.empty(); }

private:
    std::vector<std::shared_ptr<const Rule>> rules_;
};

// Finds the rule of each node while a comparison walks a document: the
// state of an element follows from its parent's and its name, worked out
// once per comparison for each pair of them, so that siblings of one name
// cost a lookup. Not shared between threads: one per comparison.
class RuleMatcher {
public:
    using State = size_t;
    explicit RuleMatcher(const RuleSet* rules);
    ~RuleMatcher();
    RuleMatcher(const RuleMatcher&) = delete;
    RuleMatcher& operator=(const RuleMatcher&) = delete;

    // The state before the root element.
    State Start() const { return start_; }
    State Child(State parent, const std::wstring& name);
    // The rule that wins for the element reached in `s`; null for none.
    const Rule* ElementRule(State s);
    const Rule* AttributeRule(State s, const std::wstring& name);
    // Whether any rule can match below or at an element in `s`.
    bool Idle(State s) const { return s == empty_ && !anywhere_; }

    // The ids of the rules that matched a node, in no order.
    std::vector<size_t> Matched() const;

private:
    struct Position {
        size_t rule;  // into the set's rules
        size_t step;  // element steps matched
        bool operator<(const Position& o) const { return rule < o.rule || (rule == o.rule && step < o.step); }
        bool operator==(const Position& o) const { return rule == o.rule && step == o.step; }
    };
    struct StateData;
    State Intern(std::vector<Position> positions);
    void Mark(size_t rule);

    const RuleSet* set_;
    // The rules that start with "//" are at their first step in every state:
    // kept here once, not in each state (thousands of "//x..." lines over as
    // many names took gigabytes). By the name of that step, "*" apart, and
    // those of "//@x", whose attribute every element has in reach.
    bool anywhere_ = false;
    std::unordered_map<std::wstring, std::vector<size_t>> firstByName_;
    std::vector<size_t> firstAny_;
    std::vector<size_t> everyElement_;
    std::vector<std::unique_ptr<StateData>> states_;
    std::map<std::vector<Position>, State> interned_;
    std::vector<bool> matched_;
    State start_ = 0, empty_ = 0;
};

}  // namespace batch
