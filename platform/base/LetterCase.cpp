/*
 * ASCII letters are lowered by arithmetic, everything else by CharLowerBuffW, which works in place
 * on a counted buffer and needs no terminating zero.
 */
#include "platform/base/LetterCase.h"

#include <windows.h>

namespace platform {

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring LowerCase(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

wchar_t LowerCase(wchar_t c) {
    wchar_t one[1] = {c};
    CharLowerBuffW(one, 1);
    return one[0];
}

}  // namespace platform
