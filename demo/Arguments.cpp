/*
 * Checks, reads and replaces the BSTR and VARIANT arguments of COM calls.
 */
#include "demo/Arguments.h"

#include "demo/DemoError.h"
#include "platform/com/Bstr.h"

namespace demo {

void RequireSlot(const void* slot, const wchar_t* name) {
    if (slot == nullptr) throw DemoError(E_POINTER, std::wstring(L"Argument ") + name + L" ontbreekt.");
}

std::wstring InText(const BSTR* argument, const wchar_t* name) {
    RequireSlot(argument, name);
    // The stored length is used, so text after an embedded null is kept.
    return *argument ? std::wstring(*argument, SysStringLen(*argument)) : std::wstring();
}

void PutText(BSTR* argument, const std::wstring& text) {
    platform::Bstr fresh(text);
    // Takes over the old string only after the new one exists; if building that throws, the
    // argument is untouched.
    platform::Bstr old = platform::Bstr::Attach(*argument);
    *argument = fresh.Detach();
}

void PutResult(VARIANT* result, const std::wstring& text) {
    platform::Bstr fresh(text);
    // Reads the old type to free what it held, so the VARIANT must have been initialised.
    VariantClear(result);
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = fresh.Detach();
}

void PutResult(VARIANT* result, long code) {
    VariantClear(result);
    V_VT(result) = VT_I4;
    V_I4(result) = code;
}

}  // namespace demo
