// The DLL's COM entry points for activation: one class factory for the
// engine's class, and DllCanUnloadNow from the module's use count.
#include <windows.h>
#include <objbase.h>

#include "demo/EngineIdentity.h"
#include "demo/Module.h"

namespace demo {
namespace {

// Lives as long as the DLL; its references only keep the module loaded.
class ClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        ModuleAddRef();
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override {
        ModuleRelease();
        return 1;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return CreateEngineObject(riid, object);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) ModuleAddRef(); else ModuleRelease();
        return S_OK;
    }
};

ClassFactory g_factory;

}  // namespace
}  // namespace demo

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != demo::ThisEngine().clsid) return CLASS_E_CLASSNOTAVAILABLE;
    return demo::g_factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() {
    return demo::ModuleInUse() ? S_FALSE : S_OK;
}
