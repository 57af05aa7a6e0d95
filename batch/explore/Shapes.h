#pragma once
// What the stored inputs tell of the shape of an input, and the mutations
// learnt from it: a number changed within its kind (an integer stays one, a
// decimal keeps its mark and decimals: sign, zero, one, powers of ten, the
// smallest and largest seen at its path, values seen there in other
// inputs), a text replaced by another seen at its path, a repeated element
// duplicated or removed where its name repeats in some input, an element or
// attribute that some input lacks dropped. Paths as a pattern writes them:
// "/a/regel", "/a/regel/@bedrag", "/a/regel/text()".
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/explore/Random.h"
#include "platform/xml/XmlTree.h"

namespace batch {

class Shapes {
public:
    void Learn(const platform::XmlElement& root);

    struct Values {
        std::vector<std::wstring> seen;  // distinct, first seen first (at most a few dozen)
        std::optional<double> least, most;
    };
    const Values* ValuesAt(const std::wstring& path) const;
    bool Repeats(const std::wstring& elementPath) const { return repeats_.count(elementPath) > 0; }
    // Some stored input lacks it where its parent is there.
    bool Optional(const std::wstring& path) const;

private:
    void Walk(const platform::XmlElement& e, const std::wstring& path);
    void See(const std::wstring& path, const std::wstring& value);

    std::map<std::wstring, Values> values_;
    std::set<std::wstring> repeats_;
    std::map<std::wstring, size_t> instances_;  // element path: how many there were
    std::map<std::wstring, size_t> holding_;    // child path: instances of its parent that held it
};

// Whether an attribute is a namespace declaration: never learnt, mutated or removed.
bool IsDeclaration(const std::wstring& attributeName);

// Changes `tree` (a copy of a stored input) by one to `most` mutations that
// the shapes allow; returns what each did ("/a/regel/@bedrag: 12.50 -> 1000.00").
std::vector<std::wstring> Mutate(platform::XmlElement& tree, const Shapes& shapes, Random& random, unsigned most = 3);

// A number written in the kind of `like`: an integer as one, a decimal with
// its mark and number of decimals.
std::wstring InKindOf(const std::wstring& like, double value);

}  // namespace batch
