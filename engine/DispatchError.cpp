/*
 * Turns the HRESULT and EXCEPINFO of a failed automation call into a platform exception,
 * preferring the engine's own description to the system's text.
 */
#include "engine/DispatchError.h"

#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"

namespace engine {

std::wstring TrimDescription(const std::wstring& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] <= L' ' || text[end - 1] == L'.')) --end;
    return text.substr(0, end);
}

void ThrowLookupError(HRESULT hr, const std::wstring& name) {
    if (hr == DISP_E_UNKNOWNNAME)
        throw platform::EOleError(L"Method '" + name + L"' not supported by automation object");
    throw platform::EOleSysError(platform::OleErrorMessage(hr), hr);
}

void ThrowInvokeError(HRESULT hr, EXCEPINFO& excep) {
    if (hr != DISP_E_EXCEPTION) throw platform::EOleSysError(platform::OleErrorMessage(hr), hr);
    // An engine may postpone filling in the strings, so this must run before they are read.
    if (excep.pfnDeferredFillIn != nullptr) excep.pfnDeferredFillIn(&excep);
    auto text = [](BSTR s) { return platform::Bstr::TextOf(s); };
    // scode wins over wCode: scode 0 with wCode 1001 gives code 1001, and both zero give
    // DISP_E_EXCEPTION.
    HRESULT code = excep.scode != 0 ? excep.scode : static_cast<HRESULT>(excep.wCode);
    if (code == 0) code = DISP_E_EXCEPTION;
    std::wstring message = TrimDescription(text(excep.bstrDescription));
    // A description such as "..." trims to nothing.
    if (message.empty()) message = platform::OleErrorMessage(code);
    throw platform::EOleException(message, code, text(excep.bstrSource));
}

}  // namespace engine
