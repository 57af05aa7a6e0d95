#pragma once
// Reduces a finding's input to a small one that still shows it:
// hierarchically (at each depth, the attributes, texts and child elements of
// the elements there removed many at a time, then fewer, so that every
// candidate stays well-formed), then each number simplified (toward 0, one
// and round values with fewer digits). A candidate is kept only when it
// still shows the same finding.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/xml/XmlTree.h"

namespace batch {

// Whether each candidate still shows the finding; called with all the
// candidates of one step at once, so that they can run side by side.
using StillShows = std::function<std::vector<bool>(const std::vector<const platform::XmlElement*>&)>;

struct Shrunk {
    platform::XmlElement smallest;
    size_t calls = 0;        // candidates tried
    bool exhausted = false;  // the budget ran out before no step could shrink it more
};

// `budget`: candidates to try at most; `stop` (may be empty) ends it early (Ctrl+C).
Shrunk Shrink(const platform::XmlElement& start, const StillShows& stillShows, size_t budget,
              const std::function<bool()>& stop = {});

// The simpler values to try for a number, simplest first.
std::vector<std::wstring> SimplerNumbers(const std::wstring& text);

}  // namespace batch
