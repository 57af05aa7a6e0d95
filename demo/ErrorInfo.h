#pragma once
// Turns failures into an HRESULT plus the thread's error object, so that the
// standard dispatch hands the description to an automation client as
// DISP_E_EXCEPTION. Nothing thrown may leave a COM method.
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>

#include "comserver/ErrorInfo.h"
#include "demo/DemoError.h"
#include "demo/EngineIdentity.h"

namespace demo {

// Sets the error object (source: this engine's ProgID) and returns code.
inline HRESULT ReportError(HRESULT code, const std::wstring& description) noexcept {
    return comserver::ReportError(code, GUID_NULL, ThisEngine().progId, description);
}

// Runs work; S_OK when it returns, else the failure reported through ReportError.
template <class Work>
HRESULT Guarded(Work&& work) noexcept {
    try {
        work();
        SetErrorInfo(0, nullptr);  // a stale error object must not describe this call
        return S_OK;
    } catch (const DemoError& e) {
        return ReportError(e.Code(), e.Description());
    } catch (const std::bad_alloc&) {
        return ReportError(E_OUTOFMEMORY, L"Onvoldoende geheugen.");
    } catch (...) {
        return ReportError(E_UNEXPECTED, L"Onverwachte fout in de rekenmodule.");
    }
}

}  // namespace demo
