#include "demo/ErrorInfo.h"

#include <windows.h>
#include <oleauto.h>

#include "demo/EngineIdentity.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"

namespace demo {

void Check(HRESULT hr, const std::wstring& description) {
    if (FAILED(hr)) throw DemoError(hr, description);
}

HRESULT ReportError(HRESULT code, const std::wstring& description) noexcept {
    try {
        platform::ComPtr<ICreateErrorInfo> create;
        if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
            create->SetGUID(GUID_NULL);
            create->SetSource(const_cast<LPOLESTR>(ThisEngine().progId));
            platform::Bstr text(description);
            create->SetDescription(text.Get());
            platform::ComPtr<IErrorInfo> info;
            if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.PutVoid())))
                SetErrorInfo(0, info.Get());
        }
    } catch (...) {
        // Without memory for the description the code alone still tells the caller.
    }
    return code;
}

}  // namespace demo
