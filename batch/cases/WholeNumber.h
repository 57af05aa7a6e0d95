#pragma once
// Whole numbers as the runner reads them from the command line, case lists,
// code files and its workers: the whole text in decimal, within the range of
// a result code (the engine's code is a 32-bit signed integer). A number out
// of that range is refused rather than clamped, so that no two different
// codes read as one.
#include <optional>
#include <string>

namespace batch {

struct WholeNumber {
    std::optional<long> value;  // empty: not a whole number, or out of range
    bool outOfRange = false;    // a whole number, but beyond the range
};

WholeNumber ParseWholeNumber(const std::wstring& text);

// "from -2147483648 to 2147483647", for messages.
std::wstring WholeNumberRange();

}  // namespace batch
