#pragma once
// The thread's error object, so that the standard dispatch hands a failure's
// description to an automation client as DISP_E_EXCEPTION.
#include <windows.h>

#include <string>

namespace comserver {

// Sets the error object (interface, source, description) and returns code.
// Without memory for it the code alone still tells the caller.
HRESULT ReportError(HRESULT code, REFIID iid, const wchar_t* source, const std::wstring& description) noexcept;

}  // namespace comserver
