/*
 * Learns from example trees which values, repeated children and absent children occur at each
 * path, then changes a tree at random within what was learnt. Learn must have walked the examples
 * before Mutate asks ValuesAt, Repeats and Optional about them. Each round of Mutate lists the
 * tree's sites afresh, sorts them by the changes they allow, picks a change and then a site, and
 * edits the tree in place. The choices are drawn from the caller's Random, so the same seed, tree
 * and shapes give the same changes.
 */
#include "batch/explore/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "batch/explore/Document.h"
#include "batch/judge/Compare.h"
#include "batch/judge/Rules.h"

namespace batch {
namespace {

using platform::XmlAttribute;
using platform::XmlContent;
using platform::XmlElement;

// Bounds both the memory a path takes and the linear search in See. The least and most of a path
// go on being updated after its list is full.
constexpr size_t kMostValues = 48;

bool Blank(const std::wstring& s) { return TrimmedText(s).empty(); }

// A place a mutation can take: a value (attribute or text) or an element.
struct Site {
    enum class Kind { Attribute, Text, Element } kind;
    XmlElement* parent;  // the element holding it
    size_t index;        // into the parent's attributes or content
    std::wstring path;
};

// Lists parents before their children. A site points into the tree by element and index, so
// inserting or erasing content makes the list stale. The root is only a parent here and not a
// site, so no mutation can remove or duplicate it.
void Collect(XmlElement& e, const std::wstring& path, std::vector<Site>& sites) {
    for (size_t i = 0; i < e.attributes.size(); ++i)
        if (!IsDeclaration(e.attributes[i].name))
            sites.push_back({Site::Kind::Attribute, &e, i, path + L"/@" + e.attributes[i].name});
    for (size_t i = 0; i < e.content.size(); ++i) {
        XmlContent& c = e.content[i];
        if (c.element) {
            const std::wstring child = path + L"/" + c.element->name;
            sites.push_back({Site::Kind::Element, &e, i, child});
            Collect(*c.element, child, sites);
        } else if (!Blank(c.text)) {
            sites.push_back({Site::Kind::Text, &e, i, path + L"/text()"});
        }
    }
}

std::wstring& ValueOf(const Site& s) {
    return s.kind == Site::Kind::Attribute ? s.parent->attributes[s.index].value : s.parent->content[s.index].text;
}

// How many decimals a number's text has, and its mark; none for an integer.
struct Kind {
    size_t decimals = 0;
    wchar_t mark = 0;
};
// "12,50" gives two decimals and a comma, "7" gives none and mark 0. Only the first mark counts,
// and digits are counted up to the first other character: "1.5e3" has one decimal.
Kind KindOf(const std::wstring& text) {
    Kind k;
    const std::wstring t = TrimmedText(text);
    const size_t at = t.find_first_of(L".,");
    if (at == std::wstring::npos) return k;
    k.mark = t[at];
    size_t end = at + 1;
    while (end < t.size() && t[end] >= L'0' && t[end] <= L'9') ++end;
    k.decimals = end - at - 1;
    return k;
}

// A number's new value: one of the kinds of change, at random.
double NewNumber(double old, const std::wstring& oldText, const Shapes::Values* seen, Random& random) {
    // A value listed twice is likelier to be drawn: 1 is here and again as 10 to the power 0.
    std::vector<double> choices = {-old, 0.0, 1.0, old * 10, old / 10};
    for (int k = 0; k <= 6; ++k) choices.push_back(std::pow(10.0, k));
    // Left out for an integer, where InKindOf would round it to 0.
    if (KindOf(oldText).mark) choices.push_back(0.01);
    if (seen) {
        if (seen->least) choices.push_back(*seen->least);
        if (seen->most) choices.push_back(*seen->most);
        for (const std::wstring& v : seen->seen)
            if (const auto n = ParseNumber(v)) choices.push_back(*n);
    }
    return choices[random.Below(choices.size())];
}

}  // namespace

bool IsDeclaration(const std::wstring& name) { return name == L"xmlns" || name.compare(0, 6, L"xmlns:") == 0; }

void Shapes::See(const std::wstring& path, const std::wstring& value) {
    Values& v = values_[path];
    const std::wstring t = TrimmedText(value);
    if (v.seen.size() < kMostValues && std::find(v.seen.begin(), v.seen.end(), t) == v.seen.end()) v.seen.push_back(t);
    if (const auto n = ParseNumber(t)) {
        v.least = std::min(v.least.value_or(*n), *n);
        v.most = std::max(v.most.value_or(*n), *n);
    }
}

void Shapes::Walk(const XmlElement& e, const std::wstring& path) {
    ++instances_[path];
    // A set, so that a parent with three children of one name counts once in holding_. With two
    // regel elements of which one has bedrag, instances_ is 2 for "/a/regel" and holding_ is 1 for
    // "/a/regel/@bedrag", which makes the attribute optional.
    std::set<std::wstring> held;
    std::map<std::wstring, size_t> names;
    for (const XmlAttribute& a : e.attributes) {
        if (IsDeclaration(a.name)) continue;
        const std::wstring p = path + L"/@" + a.name;
        See(p, a.value);
        held.insert(p);
    }
    for (const XmlContent& c : e.content) {
        if (c.element) {
            const std::wstring p = path + L"/" + c.element->name;
            // Counted within this one element: two parents with one such child each do not make it
            // repeat.
            if (++names[p] == 2) repeats_.insert(p);
            held.insert(p);
            Walk(*c.element, p);
        } else if (!Blank(c.text)) {
            See(path + L"/text()", c.text);
        }
    }
    for (const std::wstring& p : held) ++holding_[p];
}

void Shapes::Learn(const XmlElement& root) { Walk(root, L"/" + root.name); }

const Shapes::Values* Shapes::ValuesAt(const std::wstring& path) const {
    const auto found = values_.find(path);
    return found == values_.end() ? nullptr : &found->second;
}

// False for the root, which has no parent path, and for a path not held so far, including text()
// paths, which Walk does not put in holding_.
bool Shapes::Optional(const std::wstring& path) const {
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos || slash == 0) return false;
    const auto parent = instances_.find(path.substr(0, slash));
    const auto held = holding_.find(path);
    return parent != instances_.end() && held != holding_.end() && held->second < parent->second;
}

// Like "12.50", 1000 becomes "1000.00"; like "7", 2.5 becomes "3".
std::wstring InKindOf(const std::wstring& like, double value) {
    const Kind k = KindOf(like);
    char text[64];
    // NewNumber's old * 10 can overflow to infinity, which has no digits to write.
    if (!std::isfinite(value)) value = 0;
    if (k.mark == 0) {
        const double whole = std::round(value);
        std::snprintf(text, sizeof text, "%.0f", whole == 0 ? 0.0 : whole);
    } else {
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(std::min<size_t>(k.decimals, 12)), value);
    }
    std::wstring out(text, text + std::char_traits<char>::length(text));
    // A small negative can round to zero: -0.004 like "12.50" prints as "-0.00" and becomes
    // "0.00". Done while the mark is still a point, as the search looks for no comma.
    if (out == L"-0" || out.find_first_not_of(L"-0.") == std::wstring::npos) {
        if (out[0] == L'-') out.erase(0, 1);
    }
    for (wchar_t& c : out)
        if (c == L'.') c = k.mark;
    return out;
}

std::vector<std::wstring> Mutate(XmlElement& tree, const Shapes& shapes, Random& random, unsigned most) {
    std::vector<std::wstring> done;
    const unsigned count = 1 + static_cast<unsigned>(random.Below(most));
    for (unsigned m = 0; m < count; ++m) {
        // Collected again each round, since the round before may have inserted or erased content
        // and moved the places.
        std::vector<Site> sites;
        Collect(tree, L"/" + tree.name, sites);
        // The kinds of mutation this tree allows, each with its sites.
        std::vector<size_t> numbers, texts, repeated, optional;
        for (size_t i = 0; i < sites.size(); ++i) {
            const Site& s = sites[i];
            if (s.kind == Site::Kind::Element) {
                if (shapes.Repeats(s.path)) repeated.push_back(i);
                if (shapes.Optional(s.path)) optional.push_back(i);
                continue;
            }
            if (ParseNumber(ValueOf(s))) {
                numbers.push_back(i);
            } else {
                const Shapes::Values* seen = shapes.ValuesAt(s.path);
                if (seen && seen->seen.size() > 1) texts.push_back(i);
            }
            if (s.kind == Site::Kind::Attribute && shapes.Optional(s.path)) optional.push_back(i);
        }
        enum Op { Number, Text, Duplicate, Remove, Drop };
        // The kind is drawn before the site, so a tree with 200 numbers, one repeated element and
        // nothing else to change still gives Number, Duplicate and Remove a third each.
        std::vector<Op> ops;
        if (!numbers.empty()) ops.push_back(Number);
        if (!texts.empty()) ops.push_back(Text);
        if (!repeated.empty()) ops.push_back(Duplicate), ops.push_back(Remove);
        if (!optional.empty()) ops.push_back(Drop);
        if (ops.empty()) break;
        auto pick = [&random](const std::vector<size_t>& from) { return from[random.Below(from.size())]; };
        const Op op = ops[random.Below(ops.size())];
        switch (op) {
            case Number: {
                const Site& s = sites[pick(numbers)];
                std::wstring& value = ValueOf(s);
                const std::wstring old = TrimmedText(value);
                value = InKindOf(old, NewNumber(*ParseNumber(old), old, shapes.ValuesAt(s.path), random));
                done.push_back(s.path + L": " + old + L" -> " + value);
                break;
            }
            case Text: {
                const Site& s = sites[pick(texts)];
                const auto& seen = shapes.ValuesAt(s.path)->seen;
                std::wstring& value = ValueOf(s);
                const std::wstring old = TrimmedText(value);
                const std::wstring& other = seen[random.Below(seen.size())];
                // Drawing the value already there uses up the round, so the list returned can be
                // shorter than the count, or empty.
                if (other == old) break;
                value = other;
                done.push_back(s.path + L": \"" + old + L"\" -> \"" + other + L"\"");
                break;
            }
            case Duplicate: {
                const Site& s = sites[pick(repeated)];
                XmlContent copy;
                copy.element = std::make_unique<XmlElement>(Clone(*s.parent->content[s.index].element));
                s.parent->content.insert(s.parent->content.begin() + static_cast<long>(s.index) + 1, std::move(copy));
                done.push_back(s.path + L": duplicated");
                break;
            }
            case Remove:
            case Drop: {
                // Both erase one site and differ only in which list it comes from. Repeats and
                // Optional speak of the learnt trees, so the site taken may be the only one of its
                // name in this tree.
                const Site& s = sites[pick(op == Drop ? optional : repeated)];
                if (s.kind == Site::Kind::Attribute)
                    s.parent->attributes.erase(s.parent->attributes.begin() + static_cast<long>(s.index));
                else
                    s.parent->content.erase(s.parent->content.begin() + static_cast<long>(s.index));
                done.push_back(s.path + L": removed");
                break;
            }
        }
    }
    return done;
}

}  // namespace batch
