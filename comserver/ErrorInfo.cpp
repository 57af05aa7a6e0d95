/*
 * Fills a COM error object and attaches it to the calling thread, then returns the code it was
 * given, whatever happened on the way.
 */
#include "comserver/ErrorInfo.h"

#include <oleauto.h>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"

namespace comserver {

HRESULT ReportError(HRESULT code, REFIID iid, const wchar_t* source, const std::wstring& description) noexcept {
    // An exception leaving this noexcept function would end the process, so it is swallowed and
    // code is still returned.
    try {
        platform::ComPtr<ICreateErrorInfo> create;
        if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
            create->SetGUID(iid);
            create->SetSource(const_cast<LPOLESTR>(source));
            platform::Bstr text(description);
            create->SetDescription(text.Get());
            platform::ComPtr<IErrorInfo> info;
            if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.PutVoid()))) SetErrorInfo(0, info.Get());
        }
    } catch (...) {
    }
    return code;
}

}  // namespace comserver
