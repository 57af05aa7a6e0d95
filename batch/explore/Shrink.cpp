/*
 * Searches for a smaller tree that the caller's test still accepts, first by cutting parts out,
 * then by rewriting numbers. Shrink works on a clone and makes passes from the root's depth down
 * to the deepest, until a pass cuts nothing. Shrinker builds each candidate as a whole copy, tests
 * them in batches and takes the first accepted one as the new tree. Parts and numbers are found by
 * index paths from the root rather than by pointers, so that a place listed in one tree can be
 * found in its copy. One budget and one stop callback cover both phases.
 */
#include "batch/explore/Shrink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "batch/explore/Document.h"
#include "batch/explore/Shapes.h"
#include "batch/judge/Compare.h"
#include "batch/judge/Rules.h"

namespace batch {
namespace {

using platform::XmlContent;
using platform::XmlElement;

// A removable part at one depth: an attribute or a content item of the
// element reached by `element` (places among its parent's content).
struct Part {
    // Empty for the root itself; each place counts all content before it, texts included.
    std::vector<size_t> element;
    bool attribute;
    size_t index;
};

// Every place must lead to an element: a text there would give a null pointer.
XmlElement* At(XmlElement& root, const std::vector<size_t>& places) {
    XmlElement* e = &root;
    for (size_t p : places) e = e->content[p].element.get();
    return e;
}

// Carries `place` along as the path of the current element, pushed and popped around each child.
// Parts come out in document order, and within one element attributes and content each by rising
// index, which Without relies on when it erases backwards.
void PartsAt(XmlElement& e, size_t depth, std::vector<size_t>& place, std::vector<Part>& parts) {
    if (depth == 0) {
        for (size_t i = 0; i < e.attributes.size(); ++i)
            if (!IsDeclaration(e.attributes[i].name)) parts.push_back({place, true, i});
        for (size_t i = 0; i < e.content.size(); ++i)
            if (e.content[i].element || !TrimmedText(e.content[i].text).empty()) parts.push_back({place, false, i});
        return;
    }
    for (size_t i = 0; i < e.content.size(); ++i)
        if (e.content[i].element) {
            place.push_back(i);
            PartsAt(*e.content[i].element, depth - 1, place, parts);
            place.pop_back();
        }
}

std::vector<Part> Parts(XmlElement& root, size_t depth) {
    std::vector<Part> parts;
    std::vector<size_t> place;
    PartsAt(root, depth, place, parts);
    return parts;
}

// The tree without the parts [from, to) of `parts`.
XmlElement Without(const XmlElement& root, const std::vector<Part>& parts, size_t from, size_t to) {
    // Parts of one depth do not lie inside each other, so erasing one leaves the element places of
    // the rest valid; only the indexes beside it move.
    XmlElement copy = Clone(root);
    // Last first, so that the places of the others stay.
    for (size_t i = to; i-- > from;) {
        XmlElement* e = At(copy, parts[i].element);
        if (parts[i].attribute)
            e->attributes.erase(e->attributes.begin() + static_cast<long>(parts[i].index));
        else
            e->content.erase(e->content.begin() + static_cast<long>(parts[i].index));
    }
    return copy;
}

// The values that are numbers, as places.
struct NumberSite {
    std::vector<size_t> element;
    bool attribute;
    size_t index;
};

void NumbersIn(const XmlElement& e, std::vector<size_t>& place, std::vector<NumberSite>& out) {
    for (size_t i = 0; i < e.attributes.size(); ++i)
        if (!IsDeclaration(e.attributes[i].name) && ParseNumber(e.attributes[i].value)) out.push_back({place, true, i});
    for (size_t i = 0; i < e.content.size(); ++i) {
        if (e.content[i].element) {
            place.push_back(i);
            NumbersIn(*e.content[i].element, place, out);
            place.pop_back();
        } else if (ParseNumber(e.content[i].text)) {
            out.push_back({place, false, i});
        }
    }
}

std::wstring& ValueAt(XmlElement& root, const NumberSite& s) {
    XmlElement* e = At(root, s.element);
    return s.attribute ? e->attributes[s.index].value : e->content[s.index].text;
}

std::wstring Text(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Keeps the tally of candidates against the budget across all passes. Holds references to both
// callbacks, so these must outlive it.
class Shrinker {
public:
    Shrinker(const StillShows& stillShows, size_t budget, const std::function<bool()>& stop)
        : stillShows_(stillShows), budget_(budget), stop_(stop) {}

    // The first candidate that still shows the finding; -1 for none.
    long FirstThatShows(const std::vector<XmlElement>& candidates) {
        std::vector<const XmlElement*> tried;
        for (const XmlElement& c : candidates) {
            // With a budget of 10 and 8 already tried, five candidates are cut to two.
            if (calls_ + tried.size() >= budget_) {
                exhausted_ = true;
                break;
            }
            tried.push_back(&c);
        }
        if (tried.empty() || Stopped()) return -1;
        // The whole batch counts, also the candidates after the first that shows.
        calls_ += tried.size();
        const std::vector<bool> shows = stillShows_(tried);
        for (size_t i = 0; i < shows.size(); ++i)
            if (shows[i]) return static_cast<long>(i);
        return -1;
    }

    bool Out() const { return calls_ >= budget_ || Stopped(); }
    bool Stopped() const { return stop_ && stop_(); }
    size_t Calls() const { return calls_; }
    // A stop alone does not count as exhausted.
    bool Exhausted() const { return exhausted_ || calls_ >= budget_; }

    // One depth: its parts removed in chunks, many first.
    bool ReduceDepth(XmlElement& tree, size_t depth) {
        bool changed = false;
        // The number of chunks. With 8 parts the chunks hold 4, then 2, then 1 as long as nothing
        // can go; after a success one chunk fewer is tried on what is left, but at least 2 where
        // there are 2 parts.
        size_t n = 2;
        for (;;) {
            const std::vector<Part> parts = Parts(tree, depth);
            if (parts.empty() || Out()) return changed;
            n = std::min(n, parts.size());
            std::vector<XmlElement> candidates;
            const size_t size = (parts.size() + n - 1) / n;
            // Made no more than the budget can try, and as many at a time as memory allows.
            const size_t atOnce = DocumentsAtOnce(DocumentSize(tree), n);
            long kept = -1;
            // Out being false means calls_ is below budget_, so the subtraction below cannot wrap.
            // `kept` is an index into the batch just tried, which is cleared only when nothing in
            // it showed.
            for (size_t from = 0; from < parts.size() && kept < 0 && !Out();) {
                candidates.clear();
                for (; from < parts.size() && candidates.size() < std::min(atOnce, budget_ - calls_); from += size)
                    candidates.push_back(Without(tree, parts, from, std::min(parts.size(), from + size)));
                kept = FirstThatShows(candidates);
            }
            if (kept >= 0) {
                tree = std::move(candidates[static_cast<size_t>(kept)]);
                changed = true;
                n = std::max<size_t>(n - 1, 2);
                continue;
            }
            // The chunks were single parts and none could go.
            if (n >= parts.size()) return changed;
            n = std::min(parts.size(), n * 2);
        }
    }

    void SimplifyNumbers(XmlElement& tree) {
        std::vector<NumberSite> sites;
        std::vector<size_t> place;
        NumbersIn(tree, place, sites);
        // Only values change here, not places, so sites listed once hold for every later tree.
        // Each number is settled before the next, on the tree with the earlier ones simplified.
        for (const NumberSite& s : sites) {
            if (Out()) return;
            const std::wstring old = TrimmedText(ValueAt(tree, s));
            std::vector<XmlElement> candidates;
            for (const std::wstring& simpler : SimplerNumbers(old)) {
                candidates.push_back(Clone(tree));
                ValueAt(candidates.back(), s) = simpler;
            }
            const long kept = FirstThatShows(candidates);
            if (kept >= 0) tree = std::move(candidates[static_cast<size_t>(kept)]);
        }
    }

private:
    const StillShows& stillShows_;
    size_t budget_;
    const std::function<bool()>& stop_;
    size_t calls_ = 0;
    bool exhausted_ = false;
};

size_t Depth(const XmlElement& e) {
    size_t deepest = 0;
    for (const XmlContent& c : e.content)
        if (c.element) deepest = std::max(deepest, 1 + Depth(*c.element));
    return deepest;
}

}  // namespace

// For "-250" the raw list is 0, 1, -1, -10, -100, -200, -300 and three times -250. -300 is as long
// but further from 0 and -250 is no nearer, so the result is 0, 1, -1, -10, -100, -200.
std::vector<std::wstring> SimplerNumbers(const std::wstring& text) {
    const auto value = ParseNumber(text);
    if (!value) return {};
    const double v = *value, a = std::fabs(v);
    const wchar_t* sign = v < 0 ? L"-" : L"";
    std::vector<std::wstring> out = {L"0", L"1"};
    if (v < 0) out.push_back(L"-1");
    if (a >= 1) {
        // Toward 0 in round steps: 10, 100, ... below it.
        for (double p = 10; p < a; p *= 10) out.push_back(sign + Text(p, 0));
        // Fewer significant digits, one first: 1234.56 -> 1000, 2000, 1200, 1300, 1230, 1240.
        const double digits = std::floor(std::log10(a)) + 1;
        for (int keep = 1; keep < digits && keep <= 3; ++keep) {
            const double unit = std::pow(10.0, digits - keep);
            out.push_back(sign + Text(std::floor(a / unit) * unit, 0));
            out.push_back(sign + Text(std::ceil(a / unit) * unit, 0));
        }
        out.push_back(sign + Text(std::round(a), 0));
    } else if (a > 0) {
        // 0.126 gives 0.1, 0.13 and 0.126; the last is no simpler and is dropped below.
        for (int decimals = 1; decimals <= 3; ++decimals) out.push_back(sign + Text(a, decimals));
    }
    // Only what is simpler than the value: shorter, or as long and nearer 0.
    // The same mark as the stored one.
    const bool comma = text.find(L',') != std::wstring::npos;
    const std::wstring trimmed = TrimmedText(text);
    std::vector<std::wstring> distinct;
    for (std::wstring s : out) {
        if (comma)
            for (wchar_t& c : s)
                if (c == L'.') c = L',';
        const bool simpler =
            s.size() < trimmed.size() || (s.size() == trimmed.size() && std::fabs(ParseNumber(s).value_or(a)) < a);
        if (simpler && std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
    }
    return distinct;
}

// `start` itself is not tried, so the caller must know that it shows the finding; if no candidate
// does, a copy of it comes back.
Shrunk Shrink(const XmlElement& start, const StillShows& stillShows, size_t budget, const std::function<bool()>& stop) {
    Shrinker shrinker(stillShows, budget, stop);
    XmlElement tree = Clone(start);
    // Level by level until a whole pass removes nothing.
    for (bool changed = true; changed && !shrinker.Out();) {
        // A part deeper down can be what kept one higher up, so a pass that removed something is
        // followed by another from the root.
        changed = false;
        // Depth is asked again each time, as a removal can make the tree shallower.
        for (size_t depth = 0; depth <= Depth(tree) && !shrinker.Out(); ++depth)
            changed = shrinker.ReduceDepth(tree, depth) || changed;
    }
    // Last, so that no tries go to numbers that would be removed anyway.
    shrinker.SimplifyNumbers(tree);
    Shrunk out;
    out.smallest = std::move(tree);
    out.calls = shrinker.Calls();
    out.exhausted = shrinker.Exhausted();
    return out;
}

}  // namespace batch
