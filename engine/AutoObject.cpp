/*
 * Creates automation objects and calls their methods by name through IDispatch. Call looks up the
 * DISPID, packs the arguments in an ArgBlock and runs Invoke under RunGuarded, which reports an
 * exception raised inside the engine as a fault. The outcome then decides who cleans up: a fault
 * abandons the strings, a failed HRESULT becomes a C++ exception, and success copies strings back
 * and returns the result.
 */
#include "engine/AutoObject.h"

#include <algorithm>

#include "engine/ArgBlock.h"
#include "engine/DispatchError.h"
#include "platform/com/Bstr.h"
#include "platform/base/Exception.h"
#include "engine/FaultGuard.h"

namespace engine {

AutoObject AutoObject::Create(const std::wstring& progId) {
    CLSID clsid;
    platform::OleCheck(CLSIDFromProgID(progId.c_str(), &clsid));
    platform::ComPtr<IDispatch> dispatch;
    platform::OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                        dispatch.PutVoid()));
    return AutoObject(std::move(dispatch));
}

namespace {

// Everything the guarded call needs, in plain memory.
struct InvokeCall {
    IDispatch* dispatch;
    DISPID id;
    WORD flags;
    DISPPARAMS* params;
    VARIANT* result;
    EXCEPINFO* excep;
    UINT* argErr;
    HRESULT hr;
};

// RunGuarded takes a plain function and one pointer, so the arguments and the HRESULT travel
// through InvokeCall.
void DoInvoke(void* context) {
    InvokeCall* c = static_cast<InvokeCall*>(context);
    c->hr = c->dispatch->Invoke(c->id, IID_NULL, 0, c->flags, c->params, c->result, c->excep, c->argErr);
}

// Frees the strings of an EXCEPINFO on every way out.
class ExcepInfo {
public:
    ExcepInfo() { ZeroMemory(&e_, sizeof e_); }
    ~ExcepInfo() {
        SysFreeString(e_.bstrSource);
        SysFreeString(e_.bstrDescription);
        SysFreeString(e_.bstrHelpFile);
    }
    ExcepInfo(const ExcepInfo&) = delete;
    ExcepInfo& operator=(const ExcepInfo&) = delete;
    EXCEPINFO* Get() { return &e_; }
    // After a fault the string pointers may be stale; zeroing them makes the destructor's
    // SysFreeString calls do nothing.
    void Forget() { ZeroMemory(&e_, sizeof e_); }

private:
    EXCEPINFO e_;
};

}  // namespace

platform::Variant AutoObject::Call(const std::wstring& name, WORD flags, const std::vector<DispArg>& args) const {
    if (!dispatch_) throw platform::EVariantInvalidOpError();

    // GetIDsOfNames takes non-const strings, hence the copy.
    std::wstring nameCopy = name;
    LPOLESTR names[] = {&nameCopy[0]};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT lookup = dispatch_->GetIDsOfNames(IID_NULL, names, 1, GetThreadLocale(), &id);
    if (FAILED(lookup)) ThrowLookupError(lookup, name);

    ArgBlock block(args);
    platform::Variant result;
    ExcepInfo excep;
    UINT argErr = 0;
    InvokeCall call{dispatch_.Get(), id, flags, block.Params(), result.Get(), excep.Get(), &argErr, S_OK};
    engine::FaultInfo fault;
    if (!engine::RunGuarded(&DoInvoke, &call, fault)) {
        block.Abandon();
        excep.Forget();
        // The result may be half written; drop it without clearing.
        VariantInit(result.Get());
        throw platform::EExternalException(engine::FaultMessage(fault), fault.code);
    }
    // Throws before CopyBack, so a failed call leaves the caller's by-reference strings as they
    // were. An IntRef variable may already have changed, since the engine writes to it directly.
    if (FAILED(call.hr)) ThrowInvokeError(call.hr, *excep.Get());
    block.CopyBack();
    return result;
}

platform::Variant AutoObject::Call(const std::wstring& name, WORD flags) const { return Call(name, flags, {}); }

}  // namespace engine
