/*
 * Reads a decimal number strictly: the characters are checked first, then converted in 64 bits and
 * held against the 32-bit range.
 */
#include "batch/cases/WholeNumber.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <limits>

namespace batch {

WholeNumber ParseWholeNumber(const std::wstring& text) {
    WholeNumber n;
    // wcstoll would skip blanks at the start and read "0x" as 0.
    const size_t digits = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
    // Empty text or a sign alone is no number.
    if (text.size() <= digits) return n;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return n;
    // wcstoll sets errno only on failure, so an old ERANGE must be cleared. "2147483648" converts
    // but fails the range check; twenty nines give ERANGE.
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        n.outOfRange = true;
        return n;
    }
    n.value = static_cast<long>(value);
    return n;
}

std::wstring WholeNumberRange() {
    return L"from " + std::to_wstring(std::numeric_limits<std::int32_t>::min()) + L" to " +
           std::to_wstring(std::numeric_limits<std::int32_t>::max());
}

}  // namespace batch
