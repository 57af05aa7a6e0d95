/*
 * Compares two XML trees node by node and lists where they differ, each difference with a path to
 * its place. Compare starts a Comparer at the roots, which goes down through attributes and
 * content together, counting every difference but listing only up to the limit. Numbers may differ
 * within a tolerance, and blank text between elements is passed over. SiblingSteps supplies the
 * path steps, with a position only where siblings share a name.
 */
#include "batch/judge/Compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/xml/XmlDocument.h"

namespace batch {
namespace {

using platform::XmlAttribute;
using platform::XmlContent;
using platform::XmlElement;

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

// Holds the state of one comparison. Each difference must go through Listed exactly once, as the
// total and the numeric flag are kept there.
class Comparer {
public:
    explicit Comparer(const CompareOptions& options) : options_(options) {}

    // Counts a difference; true when it is still to be listed. Past the limit
    // the comparison goes on counting without building the difference's text.
    // `numeric`: it is between two decimal numbers.
    bool Listed(bool numeric = false) {
        // Counted before the limit is checked, so the total is right even when `maxDifferences` is
        // 0.
        ++total_;
        allNumeric_ = allNumeric_ && numeric;
        return total_ <= options_.maxDifferences;
    }

    void Add(const std::wstring& path, const std::wstring& expected, const std::wstring& actual) {
        if (Listed()) out_.push_back({path, expected, actual});
    }

    // Two texts as the comparison takes them: equal, or else a difference of
    // numbers or of texts.
    enum class Texts { Same, NumbersDiffer, Differ };
    Texts CompareTexts(const std::wstring& expected, const std::wstring& actual) const {
        // Equal texts need no parsing, so text that is not a number can be the same too.
        if (expected == actual) return Texts::Same;
        // Read once a side: whether they are numbers decides both the
        // tolerance and what kind of difference it is.
        const auto a = ParseDecimal(expected);
        if (!a) return Texts::Differ;
        const auto b = ParseDecimal(actual);
        if (!b) return Texts::Differ;
        // The bound itself is still the same, as far as doubles can tell. Without a tolerance
        // "1.0" and "1,0" count as a difference of numbers, as the texts differ; a tolerance of 0
        // makes them the same.
        if (options_.tolerance && std::fabs(*a - *b) <= *options_.tolerance) return Texts::Same;
        return Texts::NumbersDiffer;
    }

    // Counts a difference of texts, if they differ; true when it is to be listed.
    bool TextsDiffer(const std::wstring& expected, const std::wstring& actual) {
        const Texts t = CompareTexts(expected, actual);
        // Listed must come second: it counts, and may run only for texts that differ.
        return t != Texts::Same && Listed(t == Texts::NumbersDiffer);
    }

    void Element(const XmlElement& expected, const XmlElement& actual, const std::wstring& path) {
        Attributes(expected, actual, path);
        Content(expected, actual, path);
    }

    // Moves the list out, so it is the last call on a Comparer. The flag starts true, hence the
    // check that there was any difference at all.
    Comparison Take() { return {std::move(out_), total_, total_ > 0 && allNumeric_}; }

private:
    void Attributes(const XmlElement& expected, const XmlElement& actual, const std::wstring& path) {
        using Key = std::pair<std::wstring, std::wstring>;
        // Keyed by namespace and local name, so neither the order of attributes nor their prefixes
        // matter.
        std::map<Key, const XmlAttribute*> theirs;
        for (const XmlAttribute& a : actual.attributes) theirs[{a.namespaceUri, a.localName}] = &a;
        for (const XmlAttribute& a : expected.attributes) {
            const auto found = theirs.find({a.namespaceUri, a.localName});
            if (found == theirs.end()) {
                if (Listed()) out_.push_back({path + L"/@" + a.name, a.value, L"(missing)"});
            } else {
                if (TextsDiffer(a.value, found->second->value))
                    out_.push_back({path + L"/@" + a.name, a.value, found->second->value});
                // Matched ones are taken out, so that what stays in the map is exactly what was
                // not expected.
                theirs.erase(found);
            }
        }
        // What is left was not expected; in the actual document's order.
        for (const XmlAttribute& a : actual.attributes)
            if (theirs.count({a.namespaceUri, a.localName}) && Listed())
                out_.push_back({path + L"/@" + a.name, L"(missing)", a.value});
    }

    void Content(const XmlElement& expected, const XmlElement& actual, const std::wstring& path) {
        const auto mine = Significant(expected);
        const auto theirs = Significant(actual);
        const SiblingSteps step(mine);
        // Children are paired by position, without looking for a better alignment. Expected a, b,
        // c against actual a, c gives two differences: b against c, and c missing.
        const size_t common = std::min(mine.size(), theirs.size());
        for (size_t i = 0; i < common; ++i) {
            const XmlContent& e = *mine[i];
            const XmlContent& a = *theirs[i];
            if (e.element && a.element) {
                // Elements of different names count as one difference; their attributes and
                // content are not compared.
                if (SameName(*e.element, *a.element))
                    Element(*e.element, *a.element, path + step[i]);
                else if (Listed())
                    out_.push_back({path + step[i], QualifiedForMessage(*e.element), QualifiedForMessage(*a.element)});
            } else if (!e.element && !a.element) {
                const std::wstring et = TrimmedText(e.text), ac = TrimmedText(a.text);
                if (TextsDiffer(et, ac)) out_.push_back({path + step[i], et, ac});
            } else if (Listed()) {
                out_.push_back({path + step[i], Describe(e), Describe(a)});
            }
        }
        for (size_t i = common; i < mine.size(); ++i)
            if (Listed()) out_.push_back({path + step[i], Describe(*mine[i]), L"(missing)"});
        // Spares building the steps of the actual side, which are needed only for surplus nodes.
        if (theirs.size() <= common) return;
        // Surplus nodes have no place among the expected siblings, so their positions are counted
        // in the actual document.
        const SiblingSteps theirStep(theirs);
        for (size_t i = common; i < theirs.size(); ++i)
            if (Listed()) out_.push_back({path + theirStep[i], L"(missing)", Describe(*theirs[i])});
    }

    // A reference: the options must outlive the Comparer.
    const CompareOptions& options_;
    std::vector<Difference> out_;
    size_t total_ = 0;
    bool allNumeric_ = true;  // every difference counted so far is one of numbers
};

}  // namespace

// Takes one point or comma as the decimal mark: ",5" is 0.5 and "1,234" is 1.234. A second mark,
// as in "1.234,5", an exponent or an inner blank makes it no number.
std::optional<double> ParseDecimal(const std::wstring& raw) {
    const std::wstring text = TrimmedText(raw);
    std::string ascii;
    size_t i = 0;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ascii += static_cast<char>(text[i++]);
    size_t digits = 0;
    bool mark = false;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            ascii += static_cast<char>(c);
            ++digits;
        } else if ((c == L'.' || c == L',') && !mark) {
            ascii += '.';
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a sign or mark alone, which strtod would read as 0.
    if (digits == 0) return std::nullopt;
    // The program never changes the C locale, so strtod reads '.'.
    return std::strtod(ascii.c_str(), nullptr);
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
    Comparer comparer(options);
    // With different roots this is the only difference reported, and nothing below them is
    // compared.
    if (!SameName(expected, actual))
        comparer.Add(L"/" + expected.name, QualifiedForMessage(expected), QualifiedForMessage(actual));
    else
        comparer.Element(expected, actual, L"/" + expected.name);
    return comparer.Take();
}

std::vector<Difference> CompareTrees(const XmlElement& expected, const XmlElement& actual,
                                     const CompareOptions& options) {
    return Compare(expected, actual, options).differences;
}

}  // namespace batch
