// The DLL's COM entry points: activation through a class factory for the
// engine's class, DllCanUnloadNow from the module's use count, and
// self-registration (regsvr32) of the class, its ProgID and the embedded type
// library in the registry view of the DLL's own bitness.
#include <windows.h>
#include <olectl.h>

#include "comserver/ClassFactory.h"
#include "comserver/Module.h"
#include "comserver/Registration.h"
#include "demo/EngineIdentity.h"

namespace {

comserver::ClassEntry ThisClass() {
    const demo::EngineIdentity& engine = demo::ThisEngine();
    return comserver::ClassEntry{&engine.clsid, engine.progId, engine.description};
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != demo::ThisEngine().clsid) return CLASS_E_CLASSNOTAVAILABLE;
    return comserver::ClassFactory::Create(&demo::CreateEngineObject, true, riid, object);
}

STDAPI DllCanUnloadNow() { return comserver::ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
    const comserver::ClassEntry entry = ThisClass();
    const HRESULT hr = comserver::RegisterClasses(&entry, 1, demo::ThisEngine().libid, comserver::ModulePath(),
                                                  comserver::ServerKind::InProcess);
    // Leave no half registration behind.
    if (FAILED(hr)) comserver::UnregisterClasses(&entry, 1, demo::ThisEngine().libid);
    return FAILED(hr) ? hr : S_OK;
}

STDAPI DllUnregisterServer() {
    const comserver::ClassEntry entry = ThisClass();
    comserver::UnregisterClasses(&entry, 1, demo::ThisEngine().libid);
    return S_OK;
}
