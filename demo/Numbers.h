#pragma once
// Numbers as the XML texts carry them: an optional sign, digits, and
// optionally the decimal separator followed by digits. No exponent and no
// thousands separator, so "1.234" can never be read the wrong way.
#include <optional>
#include <string>

namespace demo {

// The decimal separator of the calling thread's locale, the one the harness
// writes into the texts: one character, else '.'.
wchar_t UserDecimalSeparator();

// The value of text (blanks around it allowed); nothing when text does not
// follow the pattern above or is too large for a double.
std::optional<double> ParseNumber(const std::wstring& text, wchar_t separator);

// value rounded to four decimals, trailing zeros dropped: 22.75 -> "22,75"
// with a comma as separator, 3 -> "3".
std::wstring FormatNumber(double value, wchar_t separator);

}  // namespace demo
