#include "engine/AutoObject.h"

#include <algorithm>

#include "engine/DispatchError.h"
#include "platform/Bstr.h"
#include "platform/Exception.h"
#include "platform/FaultGuard.h"

namespace engine {

DispArg DispArg::Int(long value) {
    DispArg a;
    a.kind_ = Kind::Int;
    a.int_ = value;
    return a;
}
DispArg DispArg::IntRef(long& variable) {
    DispArg a;
    a.kind_ = Kind::IntRef;
    a.intRef_ = &variable;
    return a;
}
DispArg DispArg::Str(const std::wstring& text) {
    DispArg a;
    a.kind_ = Kind::Str;
    a.str_ = text;
    return a;
}
DispArg DispArg::StrRef(std::wstring& variable) {
    DispArg a;
    a.kind_ = Kind::StrRef;
    a.strRef_ = &variable;
    return a;
}

AutoObject AutoObject::Create(const std::wstring& progId) {
    CLSID clsid;
    platform::OleCheck(CLSIDFromProgID(progId.c_str(), &clsid));
    platform::ComPtr<IDispatch> dispatch;
    platform::OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                        dispatch.PutVoid()));
    return AutoObject(std::move(dispatch));
}

namespace {

// The argument block of one Invoke. Owns the strings it made; by-reference
// strings are owned by their slot, which the engine may free and refill.
class ArgBlock {
public:
    explicit ArgBlock(std::vector<DispArg>& args) : args_(args), values_(args.size()), slots_(args.size()) {
        try {
            Fill();
        } catch (...) {
            Free();
            throw;
        }
    }
    ~ArgBlock() {
        if (!abandoned_) Free();
    }
    ArgBlock(const ArgBlock&) = delete;
    ArgBlock& operator=(const ArgBlock&) = delete;

    DISPPARAMS* Params() {
        params_.rgvarg = values_.empty() ? nullptr : values_.data();
        params_.cArgs = static_cast<UINT>(values_.size());
        params_.rgdispidNamedArgs = nullptr;
        params_.cNamedArgs = 0;
        return &params_;
    }

    // After a successful call: the caller's strings take what the engine left.
    void CopyBack() {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (args_[i].kind() != DispArg::Kind::StrRef) continue;
            BSTR s = slots_[i];
            args_[i].strRef()->assign(s ? std::wstring(s, SysStringLen(s)) : std::wstring());
        }
    }

    // After a fault nothing here can be trusted: the engine may have freed
    // strings without replacing them. Leak rather than free twice.
    void Abandon() { abandoned_ = true; }

private:
    void Fill() {
        // The last argument goes first.
        const size_t n = args_.size();
        std::vector<DispArg>& args = args_;
        for (size_t i = 0; i < n; ++i) {
            DispArg& a = args[i];
            VARIANTARG& v = values_[n - 1 - i];
            VariantInit(&v);
            switch (a.kind()) {
            case DispArg::Kind::Int:
                V_VT(&v) = VT_I4;
                V_I4(&v) = a.intValue();
                break;
            case DispArg::Kind::IntRef:
                static_assert(sizeof(long) == sizeof(LONG), "VT_I4 by reference points at a long");
                V_VT(&v) = VT_I4 | VT_BYREF;
                V_I4REF(&v) = a.intRef();
                break;
            case DispArg::Kind::Str:
                V_BSTR(&v) = platform::Bstr(a.strValue()).Detach();
                V_VT(&v) = VT_BSTR;
                break;
            case DispArg::Kind::StrRef:
                // An empty string is the null BSTR, as automation has it.
                if (!a.strRef()->empty()) slots_[i] = platform::Bstr(*a.strRef()).Detach();
                V_VT(&v) = VT_BSTR | VT_BYREF;
                V_BSTRREF(&v) = &slots_[i];
                break;
            }
        }
    }
    void Free() {
        for (VARIANTARG& v : values_)
            if (V_VT(&v) == VT_BSTR) SysFreeString(V_BSTR(&v));
        for (BSTR s : slots_) SysFreeString(s);
    }

    std::vector<DispArg>& args_;
    std::vector<VARIANTARG> values_;
    std::vector<BSTR> slots_;
    DISPPARAMS params_{};
    bool abandoned_ = false;
};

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
    void Forget() { ZeroMemory(&e_, sizeof e_); }

private:
    EXCEPINFO e_;
};

}  // namespace

platform::Variant AutoObject::Call(const std::wstring& name, WORD flags, std::vector<DispArg>& args) const {
    if (!dispatch_) throw platform::EVariantInvalidOpError();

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
    platform::FaultInfo fault;
    if (!platform::RunGuarded(&DoInvoke, &call, fault)) {
        block.Abandon();
        excep.Forget();
        // The result may be half written; drop it without clearing.
        VariantInit(result.Get());
        throw platform::EExternalException(platform::FaultMessage(fault), fault.code);
    }
    if (FAILED(call.hr)) ThrowInvokeError(call.hr, *excep.Get());
    block.CopyBack();
    return result;
}

platform::Variant AutoObject::Call(const std::wstring& name, WORD flags) const {
    std::vector<DispArg> none;
    return Call(name, flags, none);
}

}  // namespace engine
