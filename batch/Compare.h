#pragma once
// Compares an expected and an actual document as element trees: names with
// their namespace, attributes in any order, texts trimmed; white-space-only
// texts, comments and processing instructions do not count. With a tolerance,
// two texts that are both decimal numbers ('.' or ',' as mark) are equal when
// they differ by no more than it.
#include <optional>
#include <string>
#include <vector>

#include "platform/xml/XmlTree.h"

namespace batch {

struct Difference {
    std::wstring path;  // "/uitvoer/regel[3]/@bedrag"
    std::wstring expected;
    std::wstring actual;
};

struct CompareOptions {
    std::optional<double> tolerance;
    std::size_t maxDifferences = 10;
};

// The first differences, in document order; empty when the trees are equal.
std::vector<Difference> CompareTrees(const platform::XmlElement& expected, const platform::XmlElement& actual,
                                     const CompareOptions& options);

// Reads a document as the comparison takes it: white space as it stands, so
// that texts are trimmed once, at their ends. Needs COM on the calling thread.
platform::XmlElement ReadComparable(const std::wstring& path);

// A decimal number with '.' or ',' as mark ("-12,50", "3", ".5"), after trimming.
std::optional<double> ParseDecimal(const std::wstring& text);

}  // namespace batch
