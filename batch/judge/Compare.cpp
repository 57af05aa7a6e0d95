#include "batch/judge/Compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <xmmintrin.h>

#include "batch/judge/Placeholders.h"
#include "platform/xml/XmlDocument.h"

namespace batch {
namespace {

using platform::XmlAttribute;
using platform::XmlContent;
using platform::XmlElement;
using State = RuleMatcher::State;

std::wstring Describe(const XmlContent& c) {
    if (c.element) return L"<" + c.element->name + L">";
    return L"text \"" + TrimmedText(c.text) + L"\"";
}

// Prefixes do not count: p:a and q:a are the same name when both stand for one namespace.
bool SameName(const XmlElement& a, const XmlElement& b) {
    return a.localName == b.localName && a.namespaceUri == b.namespaceUri;
}

// The namespace is shown because two names may look alike and differ only in it.
std::wstring QualifiedForMessage(const XmlElement& e) {
    if (e.namespaceUri.empty()) return e.name;
    return e.name + L" {" + e.namespaceUri + L"}";
}

std::wstring Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// What judged two numbers, for the note of their difference.
std::wstring JudgedBy(const Rule* rule, const std::optional<double>& tolerance) {
    if (rule && rule->kind == RuleKind::Tolerance) {
        std::wstring text;
        if (rule->absolute) text = L"tolerance " + Number("%.15g", *rule->absolute);
        if (rule->relative) text += (text.empty() ? L"" : L", ") + (L"relative " + Number("%.15g", *rule->relative));
        return text + L" from " + rule->where;
    }
    if (tolerance) return L"--tolerance " + Number("%.15g", *tolerance);
    return L"no tolerance";
}

// Whether two numbers are within max(X, R * |expected|). A difference past
// a double's range (1e308 against -1e308) is weighed at half the scale, where
// it is exact, rather than as an infinity that any infinite limit takes.
bool Within(double expected, double actual, double absolute, double relative) {
    const double off = std::fabs(actual - expected);
    if (std::isinf(off))
        return std::fabs(actual / 2 - expected / 2) <= std::max(absolute / 2, relative / 2 * std::fabs(expected));
    return off <= std::max(absolute, relative * std::fabs(expected));
}

// The text an element holds when that is all it holds: a placeholder's place.
const XmlContent* OnlyText(const std::vector<const XmlContent*>& content) {
    return content.size() == 1 && !content[0]->element ? content[0] : nullptr;
}

// A key's value on one child; null where the child lacks it. An element's
// text is put together in `scratch`.
const std::wstring* KeyValue(const XmlElement& child, const KeyPath& key, std::wstring& scratch) {
    const XmlElement* at = &child;
    for (const std::wstring& step : key.elements) {
        const XmlElement* next = nullptr;
        for (const XmlContent& c : at->content)
            if (c.element && c.element->name == step) {
                next = c.element.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    if (!key.attribute.empty()) {
        for (const XmlAttribute& a : at->attributes)
            if (a.name == key.attribute) return &a.value;
        return nullptr;
    }
    std::wstring text;
    for (const XmlContent& c : at->content)
        if (!c.element) text += c.text;
    scratch = TrimmedText(text);
    return &scratch;
}

// A keyed child's step into `step`: its name and each key's value
// ("regel[@nr='7']"), built in place: it is worked out for every child of
// both sides.
void KeyStep(const XmlElement& child, const std::vector<KeyPath>& keys, std::wstring& step, std::wstring& scratch) {
    step.assign(child.name);
    for (const KeyPath& k : keys) {
        const std::wstring* v = KeyValue(child, k, scratch);
        if (!v) {
            step.append(L"[not(").append(k.text).append(L")]");
            continue;
        }
        // A value with both quotes doubles its '"' (as XPath 2.0 writes it):
        // each value has one step, and the path's shape can be read past it.
        const wchar_t quote = v->find(L'\'') == std::wstring::npos ? L'\'' : L'"';
        step.append(1, L'[').append(k.text).append(1, L'=').append(1, quote);
        for (wchar_t c : *v) step.append(c == quote ? 2 : 1, c);
        step.append(1, quote).append(1, L']');
    }
}

class Comparer {
public:
    Comparer(const CompareOptions& options, RuleMatcher& matcher, PlaceholderMatcher& placeholders, bool quiet)
        : options_(options), matcher_(matcher), placeholders_(placeholders), quiet_(quiet) {}

    void Root(const XmlElement& expected, const XmlElement& actual) {
        const State s = matcher_.Child(matcher_.Start(), expected.name);
        if (!SameName(expected, actual)) {
            const Rule* rule = matcher_.Idle(s) ? nullptr : matcher_.ElementRule(s);
            if (rule && rule->kind == RuleKind::Ignore) return;
            Add(L"/" + expected.name, QualifiedForMessage(expected), QualifiedForMessage(actual));
        } else {
            Element(expected, actual, L"/" + expected.name, s);
        }
    }

    bool Differs() const { return total_ > 0; }

    Comparison Take() {
        Comparison c;
        c.differences = std::move(out_);
        c.total = total_;
        c.numericOnly = total_ > 0 && allNumeric_;
        c.paths = std::move(stats_);
        c.kept = std::move(kept_);
        c.replaced = std::move(replaced_);
        return c;
    }

private:
    // Counts a difference at `path`; true when it is still to be listed. Past
    // the limit the comparison goes on counting without building the
    // difference's text. `gap`: between two numbers, how far apart.
    struct Gap {
        double off;
        std::optional<double> relative;
    };
    bool Listed(const std::wstring& path, const Gap* gap = nullptr) {
        ++total_;
        if (quiet_) return false;
        allNumeric_ = allNumeric_ && gap;
        const std::wstring shape = PathShape(path);
        const auto found = statIndex_.emplace(shape, stats_.size());
        if (found.second) stats_.push_back({shape, 0, std::nullopt, std::nullopt});
        PathStat& stat = stats_[found.first->second];
        ++stat.count;
        if (gap) {
            stat.largest = std::max(stat.largest.value_or(0.0), gap->off);
            if (gap->relative) stat.largestRelative = std::max(stat.largestRelative.value_or(0.0), *gap->relative);
        }
        return total_ <= options_.maxDifferences;
    }

    void Add(const std::wstring& path, const std::wstring& expected, const std::wstring& actual) {
        if (Listed(path)) out_.push_back({path, expected, actual, std::wstring()});
    }

    bool Done() const { return quiet_ && total_ > 0; }

    const Rule* ElementRule(State s) { return matcher_.Idle(s) ? nullptr : matcher_.ElementRule(s); }
    const Rule* AttributeRule(State s, const std::wstring& name) {
        return matcher_.Idle(s) ? nullptr : matcher_.AttributeRule(s, name);
    }
    static bool Free(const Rule* r) { return r && (r->kind == RuleKind::Ignore || r->kind == RuleKind::Present); }
    static bool Ignored(const Rule* r) { return r && r->kind == RuleKind::Ignore; }

    // One value (an attribute's, or an element's text) under its rule.
    // `attribute`: where an accepted output keeps a placeholder (empty: the text).
    void Value(const std::wstring& path, const std::wstring& expected, const std::wstring& actual, const Rule* rule,
               const std::wstring& attribute) {
        const bool placeholder = options_.placeholders && PlaceholderOf(expected) != PlaceholderKind::None;
        // Not compared at all; an accepted file keeps the placeholder all the same.
        if (Ignored(rule)) {
            if (placeholder && !quiet_) kept_.push_back({site_, attribute, expected});
            return;
        }
        // A placeholder says more of the value than "present" does.
        if (Free(rule) && !placeholder) return;
        if (placeholder) {
            std::wstring why;
            if (placeholders_.Matches(expected, actual, why)) {
                if (!quiet_) kept_.push_back({site_, attribute, expected});
                return;
            }
            if (quiet_) {
                ++total_;
                return;
            }
            replaced_.push_back(expected + L" at " + path);
            if (Listed(path))
                out_.push_back({path, expected, actual, why.empty() ? L"does not match the placeholder" : why});
            return;
        }
        if (expected == actual) return;
        // Read once a side: whether they are numbers decides both the
        // tolerance and what kind of difference it is.
        const auto e = ParseNumber(expected);
        const auto a = e ? ParseNumber(actual) : std::nullopt;
        // A number beyond a double's range ("1e999") is an infinity: within
        // any relative limit of it, or of nothing, so it compares as a text.
        if (!a || !std::isfinite(*e) || !std::isfinite(*a)) {
            Add(path, expected, actual);
            return;
        }
        const double off = std::fabs(*a - *e);
        const bool ruled = rule && rule->kind == RuleKind::Tolerance;
        const std::optional<double> absolute = ruled ? rule->absolute : options_.tolerance;
        const std::optional<double> relative = ruled ? rule->relative : std::nullopt;
        if ((absolute || relative) && Within(*e, *a, absolute.value_or(0.0), relative.value_or(0.0))) return;
        if (std::isinf(off)) {
            // No size that the reports (and a results file) could add up.
            if (Listed(path))
                out_.push_back(
                    {path, expected, actual, L"off beyond a double's range; " + JudgedBy(rule, options_.tolerance)});
            return;
        }
        Gap gap{off, *e != 0 ? std::optional<double>(off / std::fabs(*e)) : std::nullopt};
        if (Listed(path, &gap))
            out_.push_back({path, expected, actual, OffBy(*e, *a) + L"; " + JudgedBy(rule, options_.tolerance)});
    }

    void Element(const XmlElement& expected, const XmlElement& actual, const std::wstring& path, State s) {
        const Rule* rule = ElementRule(s);
        if (Free(rule)) {
            if (!quiet_ && options_.placeholders) KeepFreed(expected, actual);
            return;
        }
        Attributes(expected, actual, path, s);
        if (Done()) return;
        const auto mine = Significant(expected);
        const auto theirs = Significant(actual);
        // An element whose whole text is a placeholder.
        if (options_.placeholders) {
            const XmlContent* text = OnlyText(mine);
            if (text) {
                const std::wstring value = TrimmedText(text->text);
                const PlaceholderKind kind = PlaceholderOf(value);
                if (kind == PlaceholderKind::Ignore) {
                    if (!quiet_) kept_.push_back({site_, std::wstring(), value});
                    return;
                }
                const XmlContent* theirText = OnlyText(theirs);
                if (kind != PlaceholderKind::None && (theirText || theirs.empty())) {
                    Value(path + L"/text()", value, theirText ? TrimmedText(theirText->text) : std::wstring(), rule,
                          std::wstring());
                    return;
                }
            }
        }
        if (rule && rule->kind == RuleKind::Unordered)
            Unordered(mine, theirs, path, s, *rule);
        else
            Ordered(mine, theirs, path, s, rule);
    }

    void Attributes(const XmlElement& expected, const XmlElement& actual, const std::wstring& path, State s) {
        using Key = std::pair<std::wstring, std::wstring>;
        std::map<Key, const XmlAttribute*> theirs;
        for (const XmlAttribute& a : actual.attributes) theirs[{a.namespaceUri, a.localName}] = &a;
        for (const XmlAttribute& a : expected.attributes) {
            const Rule* rule = AttributeRule(s, a.name);
            const auto found = theirs.find({a.namespaceUri, a.localName});
            if (found == theirs.end()) {
                if (!Ignored(rule) && Listed(path + L"/@" + a.name))
                    out_.push_back({path + L"/@" + a.name, a.value, L"(missing)", std::wstring()});
            } else {
                Value(path + L"/@" + a.name, a.value, found->second->value, rule, found->second->name);
                theirs.erase(found);
            }
        }
        // What is left was not expected; in the actual document's order.
        for (const XmlAttribute& a : actual.attributes)
            if (theirs.count({a.namespaceUri, a.localName}) && !Ignored(AttributeRule(s, a.name)) &&
                Listed(path + L"/@" + a.name))
                out_.push_back({path + L"/@" + a.name, L"(missing)", a.value, std::wstring()});
    }

    // A child of `theirs` that is an element: its place among the actual
    // element's elements, for an accepted output's placeholders.
    static std::vector<size_t> ElementPlaces(const std::vector<const XmlContent*>& content) {
        std::vector<size_t> places(content.size(), 0);
        size_t n = 0;
        for (size_t i = 0; i < content.size(); ++i)
            if (content[i]->element) places[i] = n++;
        return places;
    }

    void Pair(const XmlElement& e, const XmlElement& a, size_t place, const std::wstring& path, State parent) {
        site_.push_back(place);
        Element(e, a, path, matcher_.Child(parent, e.name));
        site_.pop_back();
    }

    // A child only one side has: a difference unless a rule ignores it.
    void Lone(const XmlContent& c, const std::wstring& path, State parent, bool expectedSide, const Rule* parentRule) {
        if (c.element) {
            if (Ignored(ElementRule(matcher_.Child(parent, c.element->name)))) return;
        } else if (Free(parentRule)) {
            return;
        }
        if (Listed(path))
            out_.push_back(expectedSide ? Difference{path, Describe(c), L"(missing)", std::wstring()}
                                        : Difference{path, L"(missing)", Describe(c), std::wstring()});
    }

    // The places of the content that is compared in order: an element that a
    // rule ignores drops out of the sequence, so that it shifts nothing.
    std::vector<size_t> InSequence(const std::vector<const XmlContent*>& content, State s) {
        std::vector<size_t> out;
        out.reserve(content.size());
        for (size_t i = 0; i < content.size(); ++i)
            if (!content[i]->element || matcher_.Idle(s) ||
                !Ignored(ElementRule(matcher_.Child(s, content[i]->element->name))))
                out.push_back(i);
        return out;
    }

    void Ordered(const std::vector<const XmlContent*>& mine, const std::vector<const XmlContent*>& theirs,
                 const std::wstring& path, State s, const Rule* rule) {
        const SiblingSteps step(mine);
        const std::vector<size_t> places = ElementPlaces(theirs);
        const std::vector<size_t> m = InSequence(mine, s), t = InSequence(theirs, s);
        const size_t common = std::min(m.size(), t.size());
        for (size_t k = 0; k < common && !Done(); ++k) {
            const size_t i = m[k], j = t[k];
            const XmlContent& e = *mine[i];
            const XmlContent& a = *theirs[j];
            if (e.element && a.element) {
                if (SameName(*e.element, *a.element))
                    Pair(*e.element, *a.element, places[j], path + step[i], s);
                else
                    Add(path + step[i], QualifiedForMessage(*e.element), QualifiedForMessage(*a.element));
            } else if (!e.element && !a.element) {
                Value(path + step[i], TrimmedText(e.text), TrimmedText(a.text), rule, std::wstring());
            } else {
                Add(path + step[i], Describe(e), Describe(a));
            }
        }
        for (size_t k = common; k < m.size() && !Done(); ++k) Lone(*mine[m[k]], path + step[m[k]], s, true, rule);
        if (t.size() <= common) return;
        const SiblingSteps theirStep(theirs);
        for (size_t k = common; k < t.size() && !Done(); ++k)
            Lone(*theirs[t[k]], path + theirStep[t[k]], s, false, rule);
    }

    // Whether two elements compare equal, differences neither counted nor listed.
    bool Equal(const XmlElement& e, const XmlElement& a, State parent) {
        Comparer quiet(options_, matcher_, placeholders_, true);
        quiet.Element(e, a, std::wstring(), matcher_.Child(parent, e.name));
        return !quiet.Differs();
    }

    // Whether two numbers under `rule` may differ and still be equal; where
    // they may not, equal values are equal texts.
    bool Tolerant(const Rule* rule) const {
        return (rule && rule->kind == RuleKind::Tolerance) || options_.tolerance.has_value();
    }

    // A cheap fingerprint of an element under the rules, equal for elements
    // that can compare equal: names, attribute names, and values except the
    // free ones and numbers under a tolerance; none where the expected side
    // holds a placeholder.
    std::optional<size_t> Fingerprint(const XmlElement& e, State s, bool expectedSide) {
        const Rule* rule = ElementRule(s);
        std::hash<std::wstring> hash;
        size_t h = hash(e.name);
        if (Free(rule)) return h;
        size_t attributes = 0;
        for (const XmlAttribute& a : e.attributes) {
            if (Ignored(AttributeRule(s, a.name))) continue;
            if (expectedSide && options_.placeholders && PlaceholderOf(a.value) != PlaceholderKind::None)
                return std::nullopt;
            const Rule* valueRule = AttributeRule(s, a.name);
            const bool free = Free(valueRule) || (Tolerant(valueRule) && ParseNumber(a.value));
            attributes += hash(a.name) * 31 + (free ? 7 : hash(a.value));  // in any order
        }
        h = h * 1000003 + attributes;
        for (const XmlContent* c : Significant(e)) {
            if (c->element) {
                const auto child = Fingerprint(*c->element, matcher_.Child(s, c->element->name), expectedSide);
                if (!child) return std::nullopt;
                h = h * 1000003 + *child;
            } else {
                const std::wstring t = TrimmedText(c->text);
                if (expectedSide && options_.placeholders && PlaceholderOf(t) != PlaceholderKind::None)
                    return std::nullopt;
                h = h * 1000003 + (Tolerant(rule) && ParseNumber(t) ? 7 : hash(t));
            }
        }
        return h;
    }

    void Unordered(const std::vector<const XmlContent*>& mine, const std::vector<const XmlContent*>& theirs,
                   const std::wstring& path, State s, const Rule& rule) {
        // Texts keep their order among themselves; elements are matched.
        std::vector<const XmlContent*> myTexts, theirTexts;
        for (const XmlContent* c : mine)
            if (!c->element) myTexts.push_back(c);
        for (const XmlContent* c : theirs)
            if (!c->element) theirTexts.push_back(c);
        Ordered(myTexts, theirTexts, path, s, &rule);
        const std::vector<size_t> places = ElementPlaces(theirs);
        if (!rule.keys.empty())
            Keyed(mine, theirs, places, path, s, rule);
        else
            Multiset(mine, theirs, places, path, s);
    }

    void Keyed(const std::vector<const XmlContent*>& mine, const std::vector<const XmlContent*>& theirs,
               const std::vector<size_t>& places, const std::wstring& path, State s, const Rule& rule) {
        // A child's step: its name and each key's value (KeyStep), and its
        // place among the children of the same key where there are more.
        // The actual children's keys are kept in one string and found through
        // an open table: a list of 100,000 keyed children costs a handful of
        // allocations, not a few for each child.
        constexpr size_t none = static_cast<size_t>(-1);
        const size_t n = theirs.size();
        std::wstring key, scratch, keys;
        std::vector<size_t> from(n + 1, 0);
        for (size_t j = 0; j < n; ++j) {
            from[j] = keys.size();
            if (theirs[j]->element) {
                KeyStep(*theirs[j]->element, rule.keys, key, scratch);
                keys += key;
            }
        }
        from[n] = keys.size();
        const std::wstring_view all(keys);
        auto keyAt = [&](size_t j) { return all.substr(from[j], from[j + 1] - from[j]); };
        const std::hash<std::wstring_view> hash;
        size_t capacity = 1;
        while (capacity < 2 * n) capacity <<= 1;
        const size_t mask = capacity - 1;
        std::vector<size_t> table(capacity, none), hashes(n, 0);
        // Per key, at its first actual child: the later ones of that key in
        // order (next), the last of them, the next one to pair and how many
        // children of the key have been named so far.
        std::vector<size_t> next(n, none), last(n, none), untaken(n, none), seen(n, 0);
        auto find = [&](std::wstring_view k, size_t h) {
            for (size_t i = h & mask; table[i] != none; i = (i + 1) & mask)
                if (hashes[table[i]] == h && keyAt(table[i]) == k) return table[i];
            return none;
        };
        for (size_t j = 0; j < n; ++j) {
            if (!theirs[j]->element) continue;
            const std::wstring_view k = keyAt(j);
            hashes[j] = hash(k);
            size_t i = hashes[j] & mask;
            while (table[i] != none && !(hashes[table[i]] == hashes[j] && keyAt(table[i]) == k)) i = (i + 1) & mask;
            if (table[i] == none) {
                table[i] = j;
                last[j] = untaken[j] = j;
            } else {
                const size_t first = table[i];
                next[last[first]] = j;
                last[first] = j;
            }
        }
        auto stepOf = [&](std::wstring_view k, size_t nth) {
            std::wstring step;
            step.reserve(path.size() + k.size() + 1);
            step.append(path).append(1, L'/').append(k);
            if (nth > 1) step.append(L"[").append(std::to_wstring(nth)).append(L"]");
            return step;
        };
        // Partners first, then the pairs: an actual list in another order
        // than the expected one is read all over memory, so each pair's
        // actual element is fetched a few pairs ahead. Of each expected
        // child: its key (its first actual child's, or one no actual child
        // has) and its place among the children of that key.
        std::unordered_map<std::wstring, size_t> seenMissing;  // expected keys no actual child has
        std::vector<std::wstring> missing;
        struct Named {
            size_t first = none;    // into theirs; none: the key is missing[lack]
            size_t nth = 0;         // among the children of its key, from 1
            size_t partner = none;  // into theirs
            size_t lack = 0;        // into missing, where no actual child has the key
        };
        std::vector<Named> named(mine.size());
        std::vector<bool> paired(n, false);
        for (size_t i = 0; i < mine.size(); ++i) {
            if (!mine[i]->element) continue;
            KeyStep(*mine[i]->element, rule.keys, key, scratch);
            Named& m = named[i];
            m.first = find(key, hash(key));
            if (m.first == none) {
                m.nth = ++seenMissing[key];
                m.lack = missing.size();
                missing.push_back(key);
                continue;
            }
            m.nth = ++seen[m.first];
            const size_t j = untaken[m.first];
            if (j != none) {
                untaken[m.first] = next[j];
                paired[j] = true;
                m.partner = j;
            }
        }
        auto partner = [&](size_t i) { return named[i].partner; };
        constexpr size_t ahead = 8;
        auto fetch = [](const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); };
        for (size_t i = 0; i < mine.size() && !Done(); ++i) {
            if (!mine[i]->element) continue;
            if (i + 2 * ahead < mine.size() && partner(i + 2 * ahead) != none) fetch(theirs[partner(i + 2 * ahead)]);
            if (i + ahead < mine.size() && partner(i + ahead) != none) {
                const XmlElement* a = theirs[partner(i + ahead)]->element.get();
                fetch(a);
                fetch(reinterpret_cast<const char*>(a) + 64);
                fetch(reinterpret_cast<const char*>(a) + 128);
            }
            if (i + ahead / 2 < mine.size() && partner(i + ahead / 2) != none) {
                const XmlElement& a = *theirs[partner(i + ahead / 2)]->element;
                if (!a.attributes.empty()) fetch(a.attributes.data());
                if (!a.content.empty()) fetch(a.content.data());
            }
            const Named& m = named[i];
            const std::wstring step = stepOf(m.first != none ? keyAt(m.first) : missing[m.lack], m.nth);
            if (m.partner != none)
                Pair(*mine[i]->element, *theirs[m.partner]->element, places[m.partner], step, s);
            else
                Lone(*mine[i], step, s, true, &rule);
        }
        for (size_t j = 0; j < n && !Done(); ++j) {
            if (!theirs[j]->element || paired[j]) continue;
            const size_t first = find(keyAt(j), hashes[j]);
            Lone(*theirs[j], stepOf(keyAt(j), ++seen[first]), s, false, &rule);
        }
    }

    void Multiset(const std::vector<const XmlContent*>& mine, const std::vector<const XmlContent*>& theirs,
                  const std::vector<size_t>& places, const std::wstring& path, State s) {
        const SiblingSteps step(mine);
        const SiblingSteps theirStep(theirs);
        std::vector<long> partner(mine.size(), -1);
        std::vector<bool> paired(theirs.size(), false);
        // Most lists are in order: the same place first.
        for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
            const XmlContent* e = mine[i];
            const XmlContent* a = theirs[i];
            if (e->element && a->element && SameName(*e->element, *a->element) && Equal(*e->element, *a->element, s)) {
                partner[i] = static_cast<long>(i);
                paired[i] = true;
            }
        }
        // The rest by fingerprint, so that a reordered list costs no more
        // than a comparison per child; an expected child with a placeholder
        // looks through the actual ones of its name.
        std::unordered_map<size_t, std::vector<size_t>> byPrint;
        std::unordered_map<std::wstring, std::vector<size_t>> byName;
        for (size_t j = 0; j < theirs.size(); ++j) {
            if (!theirs[j]->element || paired[j]) continue;
            const XmlElement& a = *theirs[j]->element;
            const auto print = Fingerprint(a, matcher_.Child(s, a.name), false);
            byPrint[print.value_or(0)].push_back(j);
            byName[a.name].push_back(j);
        }
        for (size_t i = 0; i < mine.size(); ++i) {
            if (!mine[i]->element || partner[i] >= 0) continue;
            const XmlElement& e = *mine[i]->element;
            const auto print = Fingerprint(e, matcher_.Child(s, e.name), true);
            const std::vector<size_t>* candidates = nullptr;
            if (print) {
                const auto found = byPrint.find(*print);
                if (found != byPrint.end()) candidates = &found->second;
            } else {
                const auto found = byName.find(e.name);
                if (found != byName.end()) candidates = &found->second;
            }
            if (!candidates) continue;
            for (size_t j : *candidates)
                if (!paired[j] && SameName(e, *theirs[j]->element) && Equal(e, *theirs[j]->element, s)) {
                    partner[i] = static_cast<long>(j);
                    paired[j] = true;
                    break;
                }
        }
        // What found no equal: compared with the next unmatched one of its
        // name, so that a changed child shows its differences.
        std::unordered_map<std::wstring, size_t> nextOfName;
        std::unordered_map<std::wstring, std::vector<size_t>> unpairedByName;
        for (size_t j = 0; j < theirs.size(); ++j)
            if (theirs[j]->element && !paired[j]) unpairedByName[theirs[j]->element->name].push_back(j);
        for (size_t i = 0; i < mine.size() && !Done(); ++i) {
            if (!mine[i]->element || partner[i] >= 0) continue;
            const XmlElement& e = *mine[i]->element;
            const auto found = unpairedByName.find(e.name);
            size_t& next = nextOfName[e.name];
            if (found != unpairedByName.end() && next < found->second.size()) {
                const size_t j = found->second[next++];
                paired[j] = true;
                Pair(e, *theirs[j]->element, places[j], path + step[i], s);
            } else {
                Lone(*mine[i], path + step[i], s, true, nullptr);
            }
        }
        for (size_t j = 0; j < theirs.size() && !Done(); ++j)
            if (theirs[j]->element && !paired[j]) Lone(*theirs[j], path + theirStep[j], s, false, nullptr);
        // The equal pairs were compared quietly: their placeholders are kept too.
        if (quiet_) return;
        for (size_t i = 0; i < mine.size(); ++i)
            if (partner[i] >= 0) {
                const size_t j = static_cast<size_t>(partner[i]);
                if (paired[j] && mine[i]->element && theirs[j]->element && HasPlaceholders(*mine[i]->element))
                    Pair(*mine[i]->element, *theirs[j]->element, places[j], path + step[i], s);
            }
    }

    // An element a rule frees is not compared, but an accepted file keeps the
    // placeholders in it where the output has the same place: same-named
    // elements paired in order.
    void KeepFreed(const XmlElement& expected, const XmlElement& actual) {
        for (const XmlAttribute& a : expected.attributes) {
            if (PlaceholderOf(a.value) == PlaceholderKind::None) continue;
            for (const XmlAttribute& b : actual.attributes)
                if (b.localName == a.localName && b.namespaceUri == a.namespaceUri)
                    kept_.push_back({site_, b.name, a.value});
        }
        const auto mine = Significant(expected), theirs = Significant(actual);
        if (const XmlContent* text = OnlyText(mine)) {
            if (PlaceholderOf(TrimmedText(text->text)) != PlaceholderKind::None)
                kept_.push_back({site_, std::wstring(), TrimmedText(text->text)});
            return;
        }
        const std::vector<size_t> places = ElementPlaces(theirs);
        size_t j = 0;
        for (const XmlContent* c : mine) {
            if (!c->element) continue;
            while (j < theirs.size() && !(theirs[j]->element && SameName(*theirs[j]->element, *c->element))) ++j;
            if (j == theirs.size()) return;
            if (HasPlaceholders(*c->element)) {
                site_.push_back(places[j]);
                KeepFreed(*c->element, *theirs[j]->element);
                site_.pop_back();
            }
            ++j;
        }
    }

    bool HasPlaceholders(const XmlElement& e) const {
        if (!options_.placeholders) return false;
        for (const XmlAttribute& a : e.attributes)
            if (PlaceholderOf(a.value) != PlaceholderKind::None) return true;
        for (const XmlContent& c : e.content)
            if (c.element ? HasPlaceholders(*c.element) : PlaceholderOf(TrimmedText(c.text)) != PlaceholderKind::None)
                return true;
        return false;
    }

    const CompareOptions& options_;
    RuleMatcher& matcher_;
    PlaceholderMatcher& placeholders_;
    const bool quiet_;  // only whether there is a difference counts
    std::vector<Difference> out_;
    size_t total_ = 0;
    bool allNumeric_ = true;  // every difference counted so far is one of numbers
    std::vector<PathStat> stats_;
    std::unordered_map<std::wstring, size_t> statIndex_;
    std::vector<size_t> site_;  // the actual element being compared, by places from the root
    std::vector<PlaceholderSite> kept_;
    std::vector<std::wstring> replaced_;
};

}  // namespace

std::optional<double> ParseDecimal(const std::wstring& raw) { return ParseNumber(raw); }

std::wstring PathShape(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    size_t depth = 0;
    wchar_t quote = 0;
    for (wchar_t c : path) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (depth > 0 && (c == L'\'' || c == L'"')) {
            quote = c;
        } else if (c == L'[') {
            ++depth;
        } else if (c == L']' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

std::wstring OffBy(double expected, double actual) {
    const double off = std::fabs(actual - expected);
    std::wstring text = L"off by " + Number("%.6g", off);
    if (expected != 0) text += L", relative " + Number("%.2g", off / std::fabs(expected));
    return text;
}

namespace {
// The four white space characters of XML; a no-break space counts as text.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

std::wstring TrimmedText(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The pointers lead into `e.content`, so the element must outlive the result and stay unchanged.
std::vector<const XmlContent*> Significant(const XmlElement& e) {
    std::vector<const XmlContent*> out;
    for (const XmlContent& c : e.content)
        if (c.element || !TrimmedText(c.text).empty()) out.push_back(&c);
    return out;
}

// Group 0 is for text nodes; each new element name gets the next group. For a, text, a, b the
// places are a 1, text 1, a 2, b 1.
SiblingSteps::SiblingSteps(const std::vector<const XmlContent*>& siblings) : siblings_(siblings), counts_(1, 0) {
    // Names are keyed as local name, NUL, namespace: a local name holds no NUL.
    std::unordered_map<std::wstring, size_t> groups;
    places_.reserve(siblings.size());
    for (const XmlContent* c : siblings) {
        size_t group = 0;
        if (c->element) {
            // emplace leaves a known name's group as it is; only a new name takes the next number
            // and gets a counter.
            const auto found = groups.emplace(c->element->localName + L'\0' + c->element->namespaceUri, counts_.size());
            if (found.second) counts_.push_back(0);
            group = found.first->second;
        }
        places_.push_back({++counts_[group], group});
    }
}

std::wstring SiblingSteps::operator[](size_t index) const {
    const Place& p = places_[index];
    const std::wstring name = siblings_[index]->element ? siblings_[index]->element->name : std::wstring(L"text()");
    // The counts are complete only after the constructor, so a first sibling also learns that
    // others follow: two b's give "/b[1]" and "/b[2]", a single one "/b".
    if (counts_[p.group] <= 1) return L"/" + name;
    return L"/" + name + L"[" + std::to_wstring(p.position) + L"]";
}

XmlElement ReadComparable(const std::wstring& path) {
    platform::XmlDocument document;
    // Set before loading, as it governs how the parser treats white space; dropping blank text is
    // left to Significant.
    document.PreserveWhiteSpace();
    document.LoadFromFile(path);
    return platform::ReadElementTree(document);
}

Comparison Compare(const XmlElement& expected, const XmlElement& actual, const CompareOptions& options) {
    RuleMatcher matcher(options.rules);
    PlaceholderMatcher placeholders;
    Comparer comparer(options, matcher, placeholders, false);
    comparer.Root(expected, actual);
    Comparison c = comparer.Take();
    c.rulesMatched = matcher.Matched();
    return c;
}

std::vector<Difference> CompareTrees(const XmlElement& expected, const XmlElement& actual,
                                     const CompareOptions& options) {
    return Compare(expected, actual, options).differences;
}

}  // namespace batch
