/*
 * Changes the decimal separator in the constructors and puts it back in the destructors, making
 * the platform's format settings follow each time. The thread variant switches to a whole locale
 * and reloads the settings; the user variant writes just the one regional value and refreshes
 * them. In both directions the locale changes first, because the settings are read from it.
 */
#include "tests/support/Separator.h"

#include "platform/base/Exception.h"
#include "platform/base/FormatSettings.h"

namespace testsupport {
namespace {

// '.' gives US English and ',' gives German, so the thread's other locale-dependent formats change
// along with the separator.
LCID LocaleWithSeparator(wchar_t separator) {
    if (separator == L'.') return MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    if (separator == L',') return MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    // Thrown before SetThreadLocale runs, so the thread still has its old locale.
    throw platform::Exception(std::wstring(L"No thread locale has the separator ") + separator +
                              L": use ScopedUserSeparator");
}

}  // namespace

ScopedThreadSeparator::ScopedThreadSeparator(wchar_t separator) : old_(GetThreadLocale()) {
    if (!SetThreadLocale(LocaleWithSeparator(separator)))
        throw platform::OSError(L"Cannot set the thread's locale", L"SetThreadLocale", GetLastError());
    platform::LoadFormatSettings();
}

ScopedThreadSeparator::~ScopedThreadSeparator() {
    SetThreadLocale(old_);
    platform::LoadFormatSettings();
}

ScopedUserSeparator::ScopedUserSeparator(wchar_t separator) {
    wchar_t buffer[8] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8))
        throw platform::OSError(L"Cannot read the user's decimal separator", L"GetLocaleInfoW", GetLastError());
    old_ = buffer;
    const wchar_t value[2] = {separator, 0};
    if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value))
        throw platform::OSError(L"Cannot set the user's decimal separator", L"SetLocaleInfoW", GetLastError());
    platform::RefreshFormatSettings();
}

ScopedUserSeparator::~ScopedUserSeparator() {
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_.c_str());
    platform::RefreshFormatSettings();
}

}  // namespace testsupport
