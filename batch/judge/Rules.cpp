/*
 * Reads the text of a rules file into rules, then tells which rule governs an element or attribute
 * while a document is walked from its root down. ParseRules cuts the text into lines and words,
 * and turns a LineError from the parse helpers into an exception that names the file and line.
 * RuleMatcher treats the patterns as one automaton: a state is the set of places reached in them,
 * and a walk starts at Start, takes Child per element and asks ElementRule and AttributeRule
 * there. States and answers are worked out when first needed and kept, and the marks set meanwhile
 * are what Matched reports.
 */
#include "batch/judge/Rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/base/Exception.h"

namespace batch {
namespace {

// The carriage return is blank because ParseRules splits at '\n' alone, and 0xFEFF because a byte
// order mark would otherwise stick to the first pattern and hide its leading '/'.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xFEFF; }

std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        // After trailing blanks `end` equals `i` and nothing is pushed, so no word is ever empty.
        if (end > i) words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

// A name step: no brackets, quotes or slashes (positions and predicates are no part of a pattern).
bool IsNameStep(const std::wstring& s) {
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (c == L'[' || c == L']' || c == L'(' || c == L')' || c == L'\'' || c == L'"' || c == L'/' || c == L'@' ||
            c == L'=' || IsBlank(c))
            return false;
    return true;
}

// The parse helpers know what is wrong but not where; ParseRules catches this and puts the file
// and line in front. It must not escape from there.
class LineError {
public:
    std::wstring what;
};

[[noreturn]] void Fail(const std::wstring& what) { throw LineError{what}; }

// Works through the text slash by slash: "/a//b/@x" gives the elements a and b, b with anyDepth
// set, and the attribute name x. An empty name stands for "*" in both kinds of step.
Pattern ParsePattern(const std::wstring& text) {
    if (text.empty() || text[0] != L'/') Fail(L"the pattern \"" + text + L"\" does not start with /");
    Pattern p;
    size_t i = 0;
    while (i < text.size()) {
        bool anyDepth = false;
        if (text.compare(i, 2, L"//") == 0) {
            anyDepth = true;
            i += 2;
        } else {
            ++i;  // the '/'
        }
        size_t end = text.find(L'/', i);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring step = text.substr(i, end - i);
        // Catches "/a/" as well as "///": in both, nothing stands between the slash just taken and
        // the next slash or the end.
        if (step.empty()) Fail(L"the pattern \"" + text + L"\" has an empty step");
        if (step[0] == L'@') {
            // Since an attribute step must end the text, the attribute fields are set at most once
            // and no element follows them.
            if (end != text.size()) Fail(L"the pattern \"" + text + L"\" has an attribute step that is not its last");
            const std::wstring name = step.substr(1);
            if (name != L"*" && !IsNameStep(name))
                Fail(L"the pattern \"" + text + L"\" has an invalid attribute step \"" + step + L"\"");
            // "/a//@x": of a itself or any element below it, as in XPath ("//@x": of any element).
            p.attributeAnyDepth = anyDepth;
            p.attribute = true;
            p.attributeName = name == L"*" ? std::wstring() : name;
        } else {
            if (step != L"*" && !IsNameStep(step))
                Fail(L"the pattern \"" + text + L"\" has an invalid step \"" + step +
                     L"\" (names, * and @name only: no positions or predicates)");
            p.elements.push_back({anyDepth, step == L"*" ? std::wstring() : step});
        }
        // Stops on the next slash, not after it, so that the next pass can tell "/" from "//".
        i = end;
    }
    // "/@x" is refused because the document's root has no attributes of its own; "//@x" passes
    // without an element step, and RuleMatcher handles it apart.
    if (p.elements.empty() && !p.attributeAnyDepth) Fail(L"the pattern \"" + text + L"\" names no element");
    return p;
}

// Splits a path relative to the matched child: "adres/@postcode" gives the element adres and the
// attribute postcode, and "@nr" gives an attribute with no elements.
KeyPath ParseKey(const std::wstring& text) {
    KeyPath k;
    k.text = text;
    if (text.empty() || text[0] == L'/')
        Fail(L"the key \"" + text + L"\" is not a relative path (@nr, code, adres/@postcode)");
    size_t i = 0;
    // The test is <= so that "code/" gets one more pass, with an empty step that is then refused.
    // Without a trailing slash, `i` ends at size + 1 and the loop stops.
    while (i <= text.size()) {
        size_t end = text.find(L'/', i);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring step = text.substr(i, end - i);
        if (!step.empty() && step[0] == L'@') {
            if (end != text.size() || !IsNameStep(step.substr(1)))
                Fail(L"the key \"" + text + L"\" has an invalid attribute step \"" + step + L"\"");
            k.attribute = step.substr(1);
        } else {
            if (!IsNameStep(step)) Fail(L"the key \"" + text + L"\" has an invalid step \"" + step + L"\"");
            k.elements.push_back(step);
        }
        i = end + 1;
    }
    return k;
}

double ParseLimit(const std::wstring& rule, const std::wstring& value) {
    const auto n = ParseNumber(value);
    // The finite test is needed because a number such as "1e999" parses to infinity, a limit that
    // no difference could exceed.
    if (!n || !std::isfinite(*n) || *n < 0)
        Fail(L"\"" + rule + L"\" takes a number of at least 0, not \"" + value + L"\"");
    return *n;
}

// Needs at least one word, which ParseRules ensures by skipping blank lines.
Rule ParseLine(const std::vector<std::wstring>& words) {
    Rule r;
    r.pattern = ParsePattern(words[0]);
    if (words.size() < 2)
        Fail(L"the pattern \"" + words[0] + L"\" has no rule (ignore, present, tolerance, relative, unordered)");
    const std::wstring& kind = words[1];
    if (kind == L"ignore" || kind == L"present") {
        if (words.size() > 2) Fail(L"\"" + kind + L"\" takes no arguments, not \"" + words[2] + L"\"");
        r.kind = kind == L"ignore" ? RuleKind::Ignore : RuleKind::Present;
    } else if (kind == L"tolerance" || kind == L"relative") {
        r.kind = RuleKind::Tolerance;
        // Starts at the rule word itself, so that the two limits are read as pairs in either
        // order: "relative 0.01 tolerance 5" sets both.
        size_t i = 1;
        while (i < words.size()) {
            const std::wstring& w = words[i];
            if (w != L"tolerance" && w != L"relative")
                Fail(L"unexpected \"" + w + L"\" after the tolerance (tolerance X and/or relative R)");
            if (i + 1 >= words.size()) Fail(L"\"" + w + L"\" has no number");
            // A reference to the chosen optional: whether it is already filled tells a repeated
            // limit, even when the first one was 0.
            auto& slot = w == L"tolerance" ? r.absolute : r.relative;
            if (slot) Fail(L"\"" + w + L"\" is given twice");
            slot = ParseLimit(w, words[i + 1]);
            i += 2;
        }
    } else if (kind == L"unordered") {
        r.kind = RuleKind::Unordered;
        if (r.pattern.attribute)
            Fail(L"\"unordered\" is for elements, not the attribute pattern \"" + words[0] + L"\"");
        if (words.size() > 2) {
            if (words[2] != L"key") Fail(L"\"unordered\" takes \"key K...\", not \"" + words[2] + L"\"");
            if (words.size() == 3) Fail(L"\"unordered key\" names no key");
            for (size_t i = 3; i < words.size(); ++i) r.keys.push_back(ParseKey(words[i]));
        }
    } else {
        Fail(L"unknown rule \"" + kind + L"\" (ignore, present, tolerance, relative, unordered)");
    }
    return r;
}

}  // namespace

// Copies the number into plain ASCII with '.' as its mark and rejects text with anything left
// over: "-12,50" becomes "-12.50", while "1.234,5" is no number because its second mark ends the
// digits.
std::optional<double> ParseNumber(const std::wstring& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    std::string ascii;
    size_t i = b;
    if (i < e && (text[i] == L'-' || text[i] == L'+')) ascii += static_cast<char>(text[i++]);
    size_t digits = 0;
    bool mark = false;
    for (; i < e; ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            ascii += static_cast<char>(c);
            ++digits;
        } else if ((c == L'.' || c == L',') && !mark) {
            ascii += '.';
            mark = true;
        } else {
            break;
        }
    }
    // Refuses empty text, a lone sign and a lone mark; ".5" and "5." each have a digit and pass.
    if (digits == 0) return std::nullopt;
    if (i < e) {
        if (text[i] != L'e' && text[i] != L'E') return std::nullopt;
        ascii += 'e';
        ++i;
        if (i < e && (text[i] == L'-' || text[i] == L'+')) ascii += static_cast<char>(text[i++]);
        size_t exponentDigits = 0;
        for (; i < e && text[i] >= L'0' && text[i] <= L'9'; ++i, ++exponentDigits) ascii += static_cast<char>(text[i]);
        // An exponent needs digits and must reach the end of the text: "1e" and "1e5x" are both
        // refused.
        if (exponentDigits == 0 || i < e) return std::nullopt;
    }
    // The program never changes the C locale, so strtod reads '.'.
    return std::strtod(ascii.c_str(), nullptr);
}

std::vector<Rule> ParseRules(const std::wstring& text, const std::wstring& where) {
    std::vector<Rule> rules;
    size_t start = 0, lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so that messages give the line as an
        // editor shows it.
        ++lineNumber;
        const std::wstring at = where + L":" + std::to_wstring(lineNumber);
        // No name holds one; a UTF-16 file has one in every other byte.
        if (line.find(L'\0') != std::wstring::npos)
            throw platform::Exception(at + L": holds a NUL character (a rules file is UTF-8 text, not UTF-16)");
        // A '#' starts a comment wherever it stands, even inside a word, so a pattern cannot
        // contain one.
        const size_t hash = line.find(L'#');
        if (hash != std::wstring::npos) line.erase(hash);
        const auto words = Words(line);
        if (words.empty()) continue;
        try {
            Rule r = ParseLine(words);
            r.where = at;
            // Joined again from the words, so runs of blanks shrink to one space. The id is not
            // set here and stays 0.
            for (const std::wstring& w : words) r.text += (r.text.empty() ? L"" : L" ") + w;
            rules.push_back(std::move(r));
        } catch (const LineError& e) {
            throw platform::Exception(at + L": " + e.what);
        }
    }
    return rules;
}

RuleSet::RuleSet(std::vector<std::shared_ptr<const Rule>> rules) : rules_(std::move(rules)) {}

// One state of the automaton: a sorted set of positions without duplicates, plus the answers
// already worked out for it. The positions do not change after Intern, which is what lets those
// answers be kept.
struct RuleMatcher::StateData {
    std::vector<Position> positions;
    std::unordered_map<std::wstring, State> children;
    // Tells "not asked yet" from "asked, and no rule applies", since `element` is null in both
    // cases.
    bool elementKnown = false;
    const Rule* element = nullptr;
    bool attributes = false;  // some attribute pattern is complete here
    std::unordered_map<std::wstring, const Rule*> attributeRules;
};

// Sorts the rules by how their pattern starts; those not starting with "//" make up the first
// state, at step 0. The set may be null, which means no rules; otherwise it must outlive the
// matcher, which keeps the pointer and hands out pointers to its rules.
RuleMatcher::RuleMatcher(const RuleSet* rules) : set_(rules) {
    std::vector<Position> start;
    if (set_)
        for (size_t r = 0; r < set_->Rules().size(); ++r) {
            const Pattern& pattern = set_->Rules()[r]->pattern;
            if (!pattern.elements.empty() && pattern.elements[0].anyDepth) {
                const std::wstring& name = pattern.elements[0].name;
                (name.empty() ? firstAny_ : firstByName_[name]).push_back(r);
                anywhere_ = true;
            } else if (pattern.elements.empty()) {
                everyElement_.push_back(r);  // "//@x"
                anywhere_ = true;
            } else {
                start.push_back({r, 0});
            }
        }
    // Intern reads everyElement_, so both states are made after the loop has filled it. If no rule
    // starts with a single "/", start_ is the same state as empty_, and without "//" rules the
    // whole walk is then idle.
    empty_ = Intern({});
    start_ = Intern(std::move(start));
    matched_.assign(set_ ? set_->Rules().size() : 0, false);
}

RuleMatcher::~RuleMatcher() = default;

// Returns the one state for a set of positions, making it if new. Sorting and removing duplicates
// gives equal sets the same key, and leaves the positions in the rule order that ElementRule
// relies on.
RuleMatcher::State RuleMatcher::Intern(std::vector<Position> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const auto known = interned_.find(positions);
    if (known != interned_.end()) return known->second;
    // The size before the push is the index the new state is about to get.
    interned_.emplace(positions, states_.size());
    auto data = std::make_unique<StateData>();
    data->positions = std::move(positions);
    data->attributes = !everyElement_.empty();
    for (const Position& p : data->positions) {
        const Pattern& pattern = set_->Rules()[p.rule]->pattern;
        if (pattern.attribute && p.step == pattern.elements.size()) data->attributes = true;
    }
    states_.push_back(std::move(data));
    return states_.size() - 1;
}

// Advances the parent's positions by one element. For "/a//b", a leads to step 1; a child c stays
// at step 1 because b may lie deeper; a child b yields step 2, a match, and step 1 again for a b
// further down.
RuleMatcher::State RuleMatcher::Child(State parent, const std::wstring& name) {
    if (Idle(parent)) return empty_;
    StateData& from = *states_[parent];
    const auto found = from.children.find(name);
    if (found != from.children.end()) return found->second;
    std::vector<Position> next;
    for (const Position& p : from.positions) {
        const Pattern& pattern = set_->Rules()[p.rule]->pattern;
        const auto& steps = pattern.elements;
        // A complete pattern matched the parent, not its children, so "/a ignore" gives no
        // position for elements inside a. "/a//@x" is carried on because it reaches their
        // attributes too.
        if (p.step >= steps.size()) {
            if (pattern.attributeAnyDepth) next.push_back(p);  // complete here and below
            continue;
        }
        const PatternStep& step = steps[p.step];
        if (step.name.empty() || step.name == name) next.push_back({p.rule, p.step + 1});
        if (step.anyDepth) next.push_back(p);
    }
    // The rules of "//" past their first step here; at it, they stay in every state.
    const auto named = firstByName_.find(name);
    // Enters at step 1, as this element has just matched the first step: "//b" is complete here,
    // while "//b/c" still waits for a child c.
    if (named != firstByName_.end())
        for (size_t r : named->second) next.push_back({r, 1});
    for (size_t r : firstAny_) next.push_back({r, 1});
    const State s = Intern(std::move(next));
    // Intern may have grown the table: look the parent up again.
    states_[parent]->children.emplace(name, s);
    return s;
}

// Takes the rule's place in the set, not its id; Matched translates.
void RuleMatcher::Mark(size_t rule) { matched_[rule] = true; }

// Marks each rule that matches the element, including those a later line overrides, so an
// overridden rule still counts as matched. Doing this once per state is enough, because marks are
// not cleared.
const Rule* RuleMatcher::ElementRule(State s) {
    StateData& d = *states_[s];
    if (d.elementKnown) return d.element;
    d.elementKnown = true;
    for (const Position& p : d.positions) {
        const Rule& r = *set_->Rules()[p.rule];
        if (r.pattern.attribute || p.step != r.pattern.elements.size()) continue;
        Mark(p.rule);
        d.element = &r;  // positions are in rule order: the last one wins
    }
    return d.element;
}

// The answer is kept per state and name, null included, so the marks too are set on the first
// request. The early return spares the lookup where no attribute pattern is complete.
const Rule* RuleMatcher::AttributeRule(State s, const std::wstring& name) {
    StateData& d = *states_[s];
    if (!d.attributes) return nullptr;
    const auto found = d.attributeRules.find(name);
    if (found != d.attributeRules.end()) return found->second;
    // The last line in force wins: the highest rule of the state's and of "//@x".
    size_t winner = static_cast<size_t>(-1);
    // Weighs one rule whose elements already match: skips it if it names another attribute,
    // otherwise marks it and keeps the higher index.
    auto take = [&](size_t rule) {
        const Pattern& pattern = set_->Rules()[rule]->pattern;
        if (!pattern.attributeName.empty() && pattern.attributeName != name) return;
        Mark(rule);
        if (winner == static_cast<size_t>(-1) || rule > winner) winner = rule;
    };
    for (const Position& p : d.positions) {
        const Pattern& pattern = set_->Rules()[p.rule]->pattern;
        if (pattern.attribute && p.step == pattern.elements.size()) take(p.rule);
    }
    // These come after the state's own rules but may stand earlier in the set, hence the
    // comparison in `take`: if rule 5 came from the state and rule 2 is "//@x", 5 stays the
    // winner.
    for (size_t r : everyElement_) take(r);
    const Rule* rule = winner == static_cast<size_t>(-1) ? nullptr : set_->Rules()[winner].get();
    d.attributeRules.emplace(name, rule);
    return rule;
}

// Turns places in this set into ids from the run's table, so that results of cases with different
// rule sets can be put together.
std::vector<size_t> RuleMatcher::Matched() const {
    std::vector<size_t> ids;
    for (size_t r = 0; r < matched_.size(); ++r)
        if (matched_[r]) ids.push_back(set_->Rules()[r]->id);
    return ids;
}

}  // namespace batch
