#include "platform/base/FormatSettings.h"

#include <windows.h>

namespace platform {
namespace {

// Touched only on the user-interface thread.
wchar_t g_decimalSeparator = L'.';

}  // namespace

wchar_t DecimalSeparator() { return g_decimalSeparator; }

void LoadFormatSettings() {
    wchar_t buffer[8] = {};
    const int length = GetLocaleInfoW(GetThreadLocale(), LOCALE_SDECIMAL, buffer, 8);
    // length counts the terminating zero: 2 means exactly one character.
    g_decimalSeparator = length == 2 ? buffer[0] : L'.';
}

void RefreshFormatSettings() {
    SetThreadLocale(LOCALE_USER_DEFAULT);
    LoadFormatSettings();
}

}  // namespace platform
