#pragma once
// The class factory of one class: it makes objects through a creation
// function. A DLL's factory keeps the module in use while it lives; the
// factory a local server registers must not keep the server running.
#include <windows.h>
#include <objbase.h>

#include <atomic>

namespace comserver {

// Makes a new object and hands it out as iid.
using CreateFunction = HRESULT (*)(REFIID iid, void** object);

class ClassFactory final : public IClassFactory {
public:
    ClassFactory(CreateFunction create, bool locksModule) noexcept;
    ~ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    // A new factory asked for iid (DllGetClassObject's work); `object` gets
    // the only reference.
    static HRESULT Create(CreateFunction create, bool locksModule, REFIID iid, void** object) noexcept;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    std::atomic<ULONG> references_{0};
    CreateFunction create_;
    bool locksModule_;
};

}  // namespace comserver
