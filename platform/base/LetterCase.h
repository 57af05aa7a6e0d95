#pragma once
// Letter case for comparisons of names: ASCII only, where a format fixes the
// letters (".xml", "UTF-16"), and the system's, for paths and names a user gave.
#include <string>

namespace platform {

wchar_t AsciiLower(wchar_t c);

// The system's lower case of a text or one character, beyond ASCII ("Ü" -> "ü").
std::wstring LowerCase(std::wstring text);
wchar_t LowerCase(wchar_t c);

}  // namespace platform
