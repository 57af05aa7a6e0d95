#pragma once
// The decimal separator of the program's format settings, set as a user sets
// it: through the locale those settings read. A thread locale changes only
// the calling thread; the user's regional settings change the whole Wine
// prefix, so tests that use them run in a prefix of their own
// (OWN_PREFIX_TESTS in tests/CMakeLists.txt).
#include <windows.h>

#include <string>

namespace testsupport {

// For the scope: the thread's locale is one whose separator is `separator`
// ('.' or ','; others throw), and the format settings are read from it.
// Afterwards the old locale is put back and read again.
class ScopedThreadSeparator {
public:
    explicit ScopedThreadSeparator(wchar_t separator);
    ~ScopedThreadSeparator();
    ScopedThreadSeparator(const ScopedThreadSeparator&) = delete;
    ScopedThreadSeparator& operator=(const ScopedThreadSeparator&) = delete;

private:
    LCID old_;
};

// For the scope: the user's regional settings have `separator` (any
// character), and the format settings are refreshed as at Windows' broadcast
// of a change. Afterwards the old separator is put back and refreshed.
class ScopedUserSeparator {
public:
    explicit ScopedUserSeparator(wchar_t separator);
    ~ScopedUserSeparator();
    ScopedUserSeparator(const ScopedUserSeparator&) = delete;
    ScopedUserSeparator& operator=(const ScopedUserSeparator&) = delete;

private:
    std::wstring old_;
};

}  // namespace testsupport
