/*
 * Saves a variable's state in the constructor before setting the new one, and writes the saved
 * state back in the destructor.
 */
#include "tests/support/ScopedEnv.h"

#include <windows.h>

#include <vector>

namespace testsupport {

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // Length 0 means an empty variable or a missing one; only the last error tells them apart,
        // so it is cleared first.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            hadOld_ = n != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            old_.assign(buffer.data(), n);
            break;
        }
        // Here n is the size needed, terminating null included.
        buffer.resize(n);
    }
    SetEnvironmentVariableW(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

}  // namespace testsupport
