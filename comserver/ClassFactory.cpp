/*
 * Hands out COM factories that turn CreateInstance into a call of a plain creation function.
 * Create builds a factory on the heap, and from then on its reference count decides its life: the
 * Release that reaches zero deletes it. With locksModule set, the constructor raises the module
 * count and the destructor lowers it, separately from the locks that clients take through
 * LockServer.
 */
#include "comserver/ClassFactory.h"

#include <memory>
#include <new>

#include "comserver/Module.h"

namespace comserver {

ClassFactory::ClassFactory(CreateFunction create, bool locksModule) noexcept
    : create_(create), locksModule_(locksModule) {
    if (locksModule_) LockModule();
}

ClassFactory::~ClassFactory() {
    if (locksModule_) UnlockModule();
}

HRESULT ClassFactory::Create(CreateFunction create, bool locksModule, REFIID iid, void** object) noexcept {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    std::unique_ptr<ClassFactory> factory(new (std::nothrow) ClassFactory(create, locksModule));
    if (!factory) return E_OUTOFMEMORY;
    ClassFactory* self = factory.release();  // owned by its references from here on
    // Holds the factory during the query. On success the count goes 0, 1, 2 and back to 1 for the
    // caller; for an unsupported iid it goes 0, 1, 0, and Release deletes the factory.
    self->AddRef();
    const HRESULT hr = self->QueryInterface(iid, object);
    self->Release();
    return hr;
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) ClassFactory::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        std::unique_ptr<ClassFactory> last(this);  // the final reference owned the factory
    }
    return left;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
    if (lock)
        LockModule();
    else
        UnlockModule();
    return S_OK;
}

}  // namespace comserver
