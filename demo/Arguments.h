#pragma once
// Reading and writing the engine methods' arguments. Results are built in
// full before anything is written, so a failing call leaves the caller's
// variables as they were.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace demo {

// The text a by-reference string argument points at; null strings read as empty.
std::wstring InText(const BSTR* argument, const wchar_t* name);

// Throws DemoError(E_POINTER) when a result slot is missing.
void RequireSlot(const void* slot, const wchar_t* name);

// Replaces the caller's string with text (the old one is freed).
void PutText(BSTR* argument, const std::wstring& text);

// Writes a text or integer into an [out, retval] VARIANT.
void PutResult(VARIANT* result, const std::wstring& text);
void PutResult(VARIANT* result, long code);

}  // namespace demo
