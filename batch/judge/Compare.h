#pragma once
// Compares an expected and an actual document as element trees: names with
// their namespace, attributes in any order, texts trimmed; white-space-only
// texts, comments and processing instructions do not count. With a tolerance,
// two texts that are both decimal numbers ('.' or ',' as mark, an exponent
// allowed) are equal when they differ by no more than it. The rules in force
// (batch/judge/Rules.h) and the expected document's placeholders
// (batch/judge/Placeholders.h) say otherwise where they match.
#include <optional>
#include <string>
#include <vector>

#include "batch/judge/Rules.h"
#include "platform/xml/XmlTree.h"

namespace batch {

struct Difference {
    std::wstring path;  // "/uitvoer/regel[3]/@bedrag"
    std::wstring expected;
    std::wstring actual;
    // Between two numbers: by how much and what judged it ("off by 0.07,
    // relative 5.6e-05; tolerance 0.01 from rekenbatch.rules:3"); for a
    // placeholder, why it does not match. Empty otherwise.
    std::wstring note = std::wstring();
};

// A difference path with its positions and keys taken out, as a pattern
// writes it ("/uitvoer/regel/@bedrag"), and what differed there.
struct PathStat {
    std::wstring path;
    size_t count = 0;  // differences there (over a suite: cases that differ there)
    // The largest differences seen there between two numbers; none where no numbers differed.
    std::optional<double> largest;
    std::optional<double> largestRelative;
};

// Where the accepted output keeps a placeholder of the expected file: the
// element (by its place among its parent's elements, from the root down),
// and an attribute of it or (attribute empty) its text.
struct PlaceholderSite {
    std::vector<size_t> element;
    std::wstring attribute;
    std::wstring placeholder;
};

struct CompareOptions {
    std::optional<double> tolerance;
    std::size_t maxDifferences = 10;
    const RuleSet* rules = nullptr;  // none: no rule in force
    bool placeholders = true;        // the expected side may hold placeholders (not for two outputs)
};

struct Comparison {
    std::vector<Difference> differences;  // the first maxDifferences, in document order
    std::size_t total = 0;                // all of them, counted to the end
    // There are differences, and every one of them, listed or not, is between
    // two texts that are both decimal numbers (ParseDecimal): what a port to
    // another compiler or bitness typically changes.
    bool numericOnly = false;
    std::vector<PathStat> paths;        // every difference's path, first seen first
    std::vector<size_t> rulesMatched;   // the ids of the rules that matched a node
    std::vector<PlaceholderSite> kept;  // placeholders that the actual values match
    // Placeholders that an actual value no longer matches: "${number} at /a/b".
    std::vector<std::wstring> replaced;
};

// The first differences and how many there are; none when the trees are equal.
Comparison Compare(const platform::XmlElement& expected, const platform::XmlElement& actual,
                   const CompareOptions& options);

// The first differences, in document order; empty when the trees are equal.
std::vector<Difference> CompareTrees(const platform::XmlElement& expected, const platform::XmlElement& actual,
                                     const CompareOptions& options);

// A text as it is compared: without white space at its ends.
std::wstring TrimmedText(const std::wstring& text);

// What counts of an element's content: its elements and its texts that are not blank.
std::vector<const platform::XmlContent*> Significant(const platform::XmlElement& e);

// The steps of a difference's path as the comparison writes them, for the
// content that counts (`siblings`): a child element's name, with its position
// among same-named siblings when there is more than one; a text as text(),
// likewise. Worked out once for the whole list, so that a step costs the same
// however many siblings there are. Keeps a reference to `siblings`.
class SiblingSteps {
public:
    explicit SiblingSteps(const std::vector<const platform::XmlContent*>& siblings);
    std::wstring operator[](size_t index) const;

private:
    struct Place {
        size_t position;  // 1-based among the siblings of its name (texts: among the texts)
        size_t group;     // into counts_
    };
    const std::vector<const platform::XmlContent*>& siblings_;
    std::vector<Place> places_;
    std::vector<size_t> counts_;  // siblings of each name; the texts' count first
};

// Reads a document as the comparison takes it: white space as it stands, so
// that texts are trimmed once, at their ends. Needs COM on the calling thread.
platform::XmlElement ReadComparable(const std::wstring& path);

// A decimal number with '.' or ',' as mark ("-12,50", "3", ".5", "1.5E-3"), after trimming.
std::optional<double> ParseDecimal(const std::wstring& text);

// A difference path without its positions and keys: "/a/b[3]/c[@k='x']/@v" -> "/a/b/c/@v".
std::wstring PathShape(const std::wstring& path);

// How far two numbers are apart, for a difference's note: "off by 0.07, relative 5.6e-05".
std::wstring OffBy(double expected, double actual);

}  // namespace batch
