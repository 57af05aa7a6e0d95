#pragma once
// The exceptions for failed automation calls.
#include <oaidl.h>

#include <string>

namespace engine {

// GetIDsOfNames failed for `name`.
[[noreturn]] void ThrowLookupError(HRESULT hr, const std::wstring& name);

// Invoke failed; `excep` is what the engine filled in for DISP_E_EXCEPTION.
[[noreturn]] void ThrowInvokeError(HRESULT hr, EXCEPINFO& excep);

// The engine's description less trailing blanks, control characters and full stops.
std::wstring TrimDescription(const std::wstring& text);

}  // namespace engine
