/*
 * Formats a duration with integer arithmetic alone, so no binary fraction can disturb the
 * rounding.
 */
#include "harness/run/Elapsed.h"

namespace harness {

std::wstring FormatElapsed(std::uint64_t milliseconds, wchar_t decimalSeparator) {
    // Adding 5 before the division rounds halves up, with carry: 1995 gives 200, shown as 2.00.
    const std::uint64_t hundredths = (milliseconds + 5) / 10;
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    std::wstring text = std::to_wstring(hundredths / 100);
    text += decimalSeparator;
    // Separate digits keep the leading zero: 1050 ms leaves fraction 5, written "05".
    text += static_cast<wchar_t>(L'0' + fraction / 10);
    text += static_cast<wchar_t>(L'0' + fraction % 10);
    return text;
}

}  // namespace harness
