#pragma once
// An automation object on a dual interface Itf from the DLL's own type
// library: reference counting, the standard dispatch (ITypeInfo::Invoke calls
// the interface's methods and turns a failure with an error object into
// DISP_E_EXCEPTION) and ISupportErrorInfo. Engine classes derive from it and
// implement Itf's own methods.
#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <atomic>
#include <memory>

#include "comserver/Module.h"
#include "demo/DemoError.h"
#include "demo/TypeInfo.h"
#include "platform/com/ComPtr.h"

namespace demo {

template <class Itf>
class DispatchObject : public Itf, public ISupportErrorInfo {
public:
    // Makes a Derived and hands it out as riid; the object owns itself from then on.
    template <class Derived>
    static HRESULT Create(REFIID riid, void** object) noexcept {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        try {
            auto created = std::make_unique<Derived>(LoadTypeInfo(__uuidof(Itf)));
            created->AddRef();
            Derived* self = created.release();
            const HRESULT hr = self->QueryInterface(riid, object);
            self->Release();
            return hr;
        } catch (const DemoError& e) {
            return e.Code();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    virtual ~DispatchObject() { comserver::UnlockModule(); }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(Itf)) {
            *object = static_cast<Itf*>(this);
        } else if (riid == IID_ISupportErrorInfo) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            std::unique_ptr<DispatchObject> last(this);  // the final reference owned the object
        }
        return left;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info == nullptr) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        typeInfo_->AddRef();
        *info = typeInfo_.Get();
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispGetIDsOfNames(typeInfo_.Get(), names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return typeInfo_->Invoke(static_cast<Itf*>(this), id, flags, params, result, exception, argumentError);
    }

    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == __uuidof(Itf) || riid == IID_IDispatch ? S_OK : S_FALSE;
    }

protected:
    explicit DispatchObject(platform::ComPtr<ITypeInfo> typeInfo) : typeInfo_(std::move(typeInfo)) {
        comserver::LockModule();
    }

private:
    std::atomic<ULONG> references_{0};
    platform::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace demo
